// Attached files: a row here, and the bytes in a folder of their own.
#include "embedded/pictures.hpp"
#include "model/paths.hpp"
#include "model/research.hpp"
#include "store/db.hpp"
#include "store/file_checks.hpp"

namespace vesk_core {
namespace {

// When the home last changed; none before its first record.
Result<std::optional<Seconds>> changed_at(Sql& sql, std::string_view key) {
    return sql.find<Seconds>("SELECT updated_at FROM research WHERE key = ?1", key);
}

// Takes back a post whose files could not all be attached, and with it the home's change.
Result<> withdraw_post(Db& db, const Paths& paths, std::string_view key, Id post,
                       std::optional<Seconds> changed, Seconds now) {
    auto record = TRY(db.research(key));
    for (const auto& file : record.files)
        if (file.note_id == post)
            ignore(db.remove_file(paths, file.id, now));
    ignore(db.delete_note(post, now));
    if (changed)
        return db.sql().run("UPDATE research SET updated_at = ?2 WHERE key = ?1", key, *changed);
    return db.sql().run("DELETE FROM research WHERE key = ?1 AND stage IS NULL AND role IS NULL", key);
}

// The home's folder of files, which an attempt that fails must not leave behind where there was none.
class HomeFolder {
public:
    HomeFolder(const Paths& paths, std::string_view key)
        : folder_(paths.files_dir(key)), existed_(path_exists(folder_)) {}

    // Only while it is empty: the other process may be storing a file of this home meanwhile.
    void take_back() const {
        std::error_code ignored;
        if (!existed_)
            fs::remove(folder_, ignored);
    }

private:
    fs::path folder_;
    bool existed_;
};

} // namespace

Result<Attachment> Db::attachment(Id id) {
    auto found = TRY(sql_.find<Attachment>("SELECT * FROM files WHERE id = ?1", id));
    if (!found)
        return fail("no file with id {}", id);
    return *found;
}

// No transaction: it would lock the other process out for as long as the bytes take. What fails leaves
// nothing behind, and the home changes only once the file is there.
Result<Attachment> Db::add_file(const Paths& paths, Attachment file,
                                const std::function<Result<>(const fs::path&)>& write) {
    TRY(check_thread(file.key, file.thread_id));
    // The row goes in first: its id names the folder.
    file.id = TRY(sql_.insert("INSERT INTO files (key, name, size, created_at, thread_id, note_id) "
                              "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                              file.key, file.name, file.size, file.created_at, file.thread_id, file.note_id));
    auto target = paths.attachment(file);
    HomeFolder home(paths, file.key);
    auto stored = write(target).context(target.native());
    if (stored)
        stored = touch(file.key, file.created_at);
    if (!stored) {
        ignore(remove_path(target.parent_path()));
        home.take_back();
        ignore(sql_.run("DELETE FROM files WHERE id = ?1", file.id));
        return Failure(stored.error());
    }
    return file;
}

Result<Research> Db::attach_file(const Paths& paths, Text key, const Origin& origin, const fs::path& file,
                                 Seconds now) {
    auto [name, size] = TRY(files::check_file(file));
    Attachment row{0, std::string(key), name, size, now, origin.thread, origin.note};
    // A private document must not become readable to others by being attached. One that is being written
    // meanwhile is not stored at all, rather than stored short under the size it had.
    bool changed = false;
    auto copy = [&](const fs::path& target) {
        auto copied = copy_to_file(file, target, size, readers_of(file));
        changed = !copied && copied.error() == changed_while_copied;
        return copied;
    };
    if (auto added = add_file(paths, row, copy); !added)
        return fail("could not copy {}: {}", file.native(), changed ? changed_while_copied : added.error());
    return research(key);
}

Result<Attachment> Db::attach_bytes(const Paths& paths, Text key, const Origin& origin, Text name, Text bytes,
                                    Seconds now) {
    name = trim(name);
    TRY(files::check_bytes(name, bytes, embedded::pictures::placeholder_tiff()));
    auto namesakes = TRY(sql_.all<Attachment>(
        "SELECT * FROM files WHERE key = ?1 AND name = ?2 AND size = ?3 ORDER BY created_at, id", key, name,
        bytes.size()));
    for (const auto& file : namesakes)
        if (file_holds(paths.attachment(file), bytes).value_or(false))
            return file;

    Attachment row{0, std::string(key), std::string(name), bytes.size(), now, origin.thread, origin.note};
    return add_file(paths, row, [&](const fs::path& target) { return write_file(target, bytes); });
}

Result<Note> Db::add_post_with_files(const Paths& paths, Text key, OptionalId thread, Text body,
                                     const std::vector<fs::path>& files, Text author, Seconds now) {
    if (files.empty())
        return add_post(key, thread, body, author, now);
    for (const auto& file : files)
        TRY(files::check_file(file));

    auto changed = TRY(changed_at(sql_, key));
    HomeFolder home(paths, key);
    auto post = TRY(add_post_allowing_empty(key, thread, body, author, now));
    for (const auto& file : files) {
        if (auto attached = attach_file(paths, key, {post.thread_id, post.id}, file, now); !attached) {
            TRY(withdraw_post(*this, paths, key, post.id, changed, now));
            home.take_back();
            return Failure(attached.error());
        }
    }
    for (const auto& file : files)
        if (is_inside(file, paths.pasted_dir()))
            ignore(remove_path(file));
    return post;
}

Result<Research> Db::remove_file(const Paths& paths, Id id, Seconds now) {
    auto file = TRY(attachment(id));
    // Until the folder is gone too, the other process must not be given this id for a new file.
    auto transaction = TRY(sql_.begin());
    TRY(sql_.run("DELETE FROM files WHERE id = ?1", id));
    TRY(touch(file.key, now));
    ignore(remove_path(paths.files_dir(file.key) / std::to_string(id)));
    TRY(transaction.commit());
    return research(file.key);
}

} // namespace vesk_core
