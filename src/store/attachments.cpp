// Attached files: a row here, and the bytes in a folder of their own.
#include "embedded/pictures.hpp"
#include "model/paths.hpp"
#include "model/research.hpp"
#include "store/db.hpp"
#include "store/file_checks.hpp"
#include "store/incoming.hpp"

#include <map>

namespace vesk_core {
namespace {

// The home's folder of files, which an attempt that fails must not leave behind where there was none.
class HomeFolder {
public:
    HomeFolder(const Paths& paths, std::string_view key)
        : folder_(paths.files_dir(key)), existed_(path_exists(folder_)) {}

    // Only while it is empty.
    void take_back() const {
        std::error_code ignored;
        if (!existed_)
            fs::remove(folder_, ignored);
    }

private:
    fs::path folder_;
    bool existed_;
};

// The folder of an attached file is named by its id.
bool is_id_folder(const fs::path& path) {
    auto name = path.filename().native();
    return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos && is_folder(path);
}

} // namespace

Result<Attachment> Db::attachment(Id id) {
    auto found = TRY(sql_.find<Attachment>("SELECT * FROM files WHERE id = ?1", id));
    if (!found)
        return fail("no file with id {}", id);
    return *found;
}

// The row and the file's place come in one transaction, which the other process needs too to attach or to
// clear away what is left: a crash at any moment leaves both or neither, and no one sees the one without the
// other. The bytes were copied before, so the lock is held only while the file is moved.
Result<Attachment> Db::add_file(const Paths& paths, Attachment file, files::Incoming& bytes) {
    auto transaction = TRY(sql_.begin());
    TRY(check_thread(file.key, file.thread_id));
    file.id = TRY(sql_.insert("INSERT INTO files (key, name, size, created_at, thread_id, note_id) "
                              "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                              file.key, file.name, file.size, file.created_at, file.thread_id, file.note_id));
    auto target = paths.attachment(file);
    HomeFolder home(paths, file.key);
    // A new id may name a folder that an attach left when it was killed before its commit.
    Result<> stored;
    if (is_folder(target.parent_path()))
        stored = remove_path(target.parent_path());
    if (stored)
        stored = bytes.place(target).context(target.native());
    if (stored)
        stored = touch(file.key, file.created_at);
    if (stored)
        stored = transaction.commit();
    if (!stored) {
        ignore(remove_path(target.parent_path()));
        home.take_back();
        return Failure(stored.error());
    }
    return file;
}

Result<Research> Db::attach_file(const Paths& paths, Text key, const Origin& origin, const fs::path& file,
                                 Seconds now) {
    return attach_file(paths, key, origin, TRY(files::Incoming::copy(paths, file)), now);
}

Result<Research> Db::attach_file(const Paths& paths, Text key, const Origin& origin, files::Incoming file,
                                 Seconds now) {
    TRY(add_copy(paths, key, origin, file, now));
    return research(key);
}

Result<Attachment> Db::add_copy(const Paths& paths, Text key, const Origin& origin, files::Incoming& file,
                                Seconds now) {
    Attachment row{0, std::string(key), file.name(), file.size(), now, origin.thread, origin.note};
    auto added = add_file(paths, row, file);
    if (!added)
        return fail("could not copy {}: {}", file.source().native(), added.error());
    return added;
}

Result<Attachment> Db::attach_bytes(const Paths& paths, Text key, const Origin& origin, Text given,
                                    Text bytes, Seconds now) {
    auto name = files::stored_name(given);
    TRY(files::check_bytes(name, bytes, embedded::pictures::placeholder_tiff()));
    auto namesakes = TRY(sql_.all<Attachment>(
        "SELECT * FROM files WHERE key = ?1 AND name = ?2 AND size = ?3 ORDER BY created_at, id", key, name,
        bytes.size()));
    for (const auto& file : namesakes)
        if (file_holds(paths.attachment(file), bytes).value_or(false))
            return file;

    auto incoming = TRY(files::Incoming::write(paths, name, bytes));
    Attachment row{0, std::string(key), name, bytes.size(), now, origin.thread, origin.note};
    return add_file(paths, row, incoming);
}

Result<Note> Db::add_post_with_files(const Paths& paths, Text key, OptionalId thread, Text body,
                                     const std::vector<fs::path>& files, Text author, Seconds now) {
    return add_post_with_files(paths, key, thread, body, TRY(files::Incoming::copy_all(paths, files)), author,
                               now);
}

// In one transaction, so that the post is stored with all its files or not at all, also when the program is
// killed along the way.
Result<Note> Db::add_post_with_files(const Paths& paths, Text key, OptionalId thread, Text body,
                                     std::vector<files::Incoming> files, Text author, Seconds now) {
    if (files.empty())
        return add_post(key, thread, body, author, now);
    auto transaction = TRY(sql_.begin());
    HomeFolder home(paths, key);
    auto post = TRY(add_post_allowing_empty(key, thread, body, author, now));
    std::vector<fs::path> placed;
    Result<> stored;
    for (auto& file : files) {
        auto added = add_copy(paths, key, {post.thread_id, post.id}, file, now);
        if (!added) {
            stored = Failure(added.error());
            break;
        }
        placed.push_back(paths.attachment(*added).parent_path());
    }
    if (stored)
        stored = transaction.commit();
    if (!stored) {
        for (const auto& folder : placed)
            ignore(remove_path(folder));
        home.take_back();
        return Failure(stored.error());
    }
    for (const auto& file : files)
        if (is_inside(file.source(), paths.pasted_dir()))
            ignore(remove_path(file.source()));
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

// Under the write lock, which the other process holds from the placing of a file until its row is in.
// Whatever no row names in the files' own folders goes: the folder of an attach that was killed before its
// commit, and a file beside a stored one, which would never be shown, backed up or cleared otherwise.
Result<> Db::clear_left_files(const Paths& paths) {
    files::clear_left_incoming(paths);
    auto transaction = TRY(sql_.begin());
    std::map<fs::path, std::string> stored; // the name in each id folder
    for (const auto& file : TRY(sql_.all<Attachment>("SELECT * FROM files")))
        stored[paths.files_dir(file.key) / std::to_string(file.id)] = file.name;
    for (const auto& home : list_folder(paths.files_root()).value_or(std::vector<fs::path>())) {
        // Copies on their way lie in a folder of their own, which is no home's and never taken away.
        if (home.filename().native().starts_with('.'))
            continue;
        for (const auto& folder : list_folder(home).value_or(std::vector<fs::path>())) {
            if (!is_id_folder(folder))
                continue;
            auto name = stored.find(folder);
            if (name == stored.end()) {
                ignore(remove_path(folder));
                continue;
            }
            for (const auto& entry : list_folder(folder).value_or(std::vector<fs::path>()))
                if (entry.filename() != name->second)
                    ignore(remove_path(entry));
        }
        std::error_code unless_empty;
        fs::remove(home, unless_empty);
    }
    return transaction.commit();
}

} // namespace vesk_core
