// The commands that pick, paste, attach, open and remove files.
#include "app/clipboard_image.hpp"
#include "app/commands/groups.hpp"
#include "app/commands/record_edit.hpp"
#include "app/percent_decode.hpp"
#include "shell/dialogs.hpp"
#include "shell/opener.hpp"
#include "store/file_checks.hpp"
#include "store/incoming.hpp"
#include "store/pasted.hpp"

namespace vesk_app_lib {
namespace {

using PathList = std::vector<fs::path>;

// A file that waits for another program to let go of it, or has stopped waiting.
struct FileAttach {
    // The key of the home that the file is being attached to.
    std::string key;
    Id id;
    std::string name;
    bool waiting;

    VESK_RECORD(FileAttach, key, id, name, waiting)
};

// One that waits is shown on the page, which can stop it; stopped, it stores nothing.
Result<files::Incoming> copy_in(AppState& state, const std::string& key, const fs::path& path,
                                const std::stop_token& quitting) {
    // Registers the copy before it starts, which gives it the id that the page sends back to
    // cancel_attach.
    auto copy = state.attaching.begin();
    std::stop_callback stop_on_quit(quitting, [&] { copy.stop.request_stop(); });
    FileAttach shown{key, copy.id, files::stored_name_of(path), true};
    bool waited = false;
    // The callback runs only if the copy has to wait, so a file that is free to read causes no
    // events at all.
    auto copied = files::Incoming::copy(state.paths, path, copy.stop.get_token(), [&] {
        waited = true;
        shell::emit("file-attach", shown);
    });
    state.attaching.end(copy.id);
    // Sent whether the copy succeeded, failed or was stopped, with the same id as the first event,
    // so that the page can take the waiting file off its list.
    if (waited)
        shell::emit("file-attach", FileAttach{key, copy.id, shown.name, false});
    // The page knows a stop by this text.
    if (!copied && copy.stop.stop_requested() && !quitting.stop_requested())
        return fail("Stopped.");
    return copied;
}

// Each file is copied in before the database is locked: one that another program holds, as file servers do,
// keeps only its own attach waiting.
Result<Research> add_files(AppState& state, const std::string& key, const PathList& paths, OptionalId thread,
                           OptionalId project, const std::stop_token& stop) {
    // Checked before any file is copied, so a bad project fails early. The lock is a temporary
    // that is gone at the end of this statement; held longer, it would keep other commands waiting
    // during the copies.
    TRY(check_project(*state.db.lock(), key, project));
    for (const auto& path : paths) {
        // A failure here ends the loop. Files attached in earlier rounds stay attached: if the
        // second of three fails, the first is kept and the third is never tried.
        auto file = TRY(copy_in(state, key, path, stop));
        // Taken anew for each file and released at the end of the round, before the next copy
        // begins.
        auto db = state.db.lock();
        TRY(db->attach_file(state.paths, key, {.thread = thread}, std::move(file), unix_now()));
        TRY(join_project(*db, key, project));
    }
    // The edit is empty because the files are already in; the call is made for the record that it
    // returns to the page. The loop's lock is out of scope by now, which leaves the database free
    // for it.
    return add_to_record(state, key, project, [](Db&) { return Result<>(); });
}

Result<std::optional<Research>> attach_files(AppState& state, const std::string& key, OptionalId thread,
                                             OptionalId project, const std::stop_token& stop) {
    auto paths = TRY(shell::pick_files({.title = "Attach files to this home"}, stop));
    // Nothing was picked, and the page gets no record instead of an unchanged one.
    if (paths.empty())
        return std::nullopt;
    return TRY(add_files(state, key, paths, thread, project, stop));
}

// Only returns the chosen paths. Nothing is copied or stored, unlike attach_files.
Result<PathList> pick_files(AppState&, const std::stop_token& stop) {
    auto paths = TRY(shell::pick_files({.title = "Attach to this post"}, stop));
    // JSON would change such a path into one that leads nowhere.
    for (const auto& path : paths) {
        // One bad path fails the whole choice, and the message shows it with its invalid bytes
        // made printable.
        if (!is_utf8(path.native()))
            return fail("{}: path contains invalid UTF-8 characters", lossy_utf8(path.native()));
    }
    return paths;
}

// The id is the one from the file-attach event, not that of a stored file. The copy itself notices
// the stop and reports it in copy_in.
Result<> cancel_attach(AppState& state, Id id) {
    state.attaching.cancel(id);
    return {};
}

Result<> open_attachment(AppState& state, Id id) {
    auto file = TRY(state.db.lock()->attachment(id));
    auto path = state.paths.attachment(file);
    // The database can still list a file that was deleted from the disk, and this message names
    // the path where it was expected.
    if (!path_exists(path))
        return fail("{} is missing from {}", file.name, path.native());
    return shell::open_path(path).context(fmt::format("could not open {}", file.name));
}

Result<Research> remove_file(AppState& state, Id id, OptionalId project) {
    return change_record(state, project, [&](Db& db) { return db.remove_file(state.paths, id, unix_now()); });
}

// The name arrives percent-encoded because a header can't carry every character:
// "Floor%20plan.png" becomes "Floor plan.png". A header that is absent or not plain ASCII gives no
// name, and save_pasted then uses its default.
OptionalText pasted_name(const shell::Headers& headers) {
    auto header = headers.find("x-name");
    if (header == headers.end() || !is_plain_ascii(header->second))
        return std::nullopt;
    return percent_decode(header->second);
}

Result<fs::path> save_pasted(AppState& state, const shell::Call& call) {
    // The file is the raw body of the call and its name a header, which is why this command takes
    // the whole call instead of named arguments.
    if (call.kind != shell::Call::Body::bytes)
        return fail("expected the pasted file's bytes");
    return files::save_pasted(state.paths, pasted_name(call.headers).value_or("Pasted image.png"), call.body);
}

Result<std::optional<fs::path>> paste_clipboard_image(AppState& state, const std::string& name,
                                                      const std::stop_token& stop) {
    auto image = TRY(clipboard_image(stop));
    if (!image)
        return std::nullopt;
    // The extension comes from the type that was actually fetched, so the page passes a name
    // without one: "Pasted image" with a JPEG is saved as "Pasted image.jpg".
    return TRY(files::save_pasted(state.paths, fmt::format("{}.{}", name, image->extension), image->bytes));
}

} // namespace

CommandRows file_commands() {
    return {
        task("add_files", add_files, key_arg, arg<PathList>("paths"), thread_arg, project_arg),
        task("attach_files", attach_files, key_arg, thread_arg, project_arg),
        task("pick_files", pick_files),
        sync("cancel_attach", cancel_attach, id_arg),
        sync("open_file", open_attachment, id_arg),
        sync("remove_file", remove_file, id_arg, project_arg),
        sync("save_pasted", save_pasted, whole_call),
        task("paste_clipboard_image", paste_clipboard_image, arg<std::string>("name")),
    };
}

} // namespace vesk_app_lib
