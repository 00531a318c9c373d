// The tools that work in the home's working folder.
#include "mcp/blender.hpp"
#include "mcp/tools.hpp"
#include "model/research.hpp"
#include "model/wording.hpp"
#include "store/file_checks.hpp"

namespace vesk_core::mcp::tool {
namespace {

Result<fs::path> resolved(const fs::path& path) {
    std::error_code error;
    auto real = fs::canonical(path, error);
    if (error)
        return fail("{}: {}", path.native(), error.message());
    return real;
}

// Where the path really leads, if that is in the folder.
Result<fs::path> file_in(const fs::path& folder, std::string_view given) {
    // The system would take a NUL for the end of the path, and so find another file.
    if (given.find('\0') != std::string_view::npos)
        return files::unusable_name(given);
    auto path = folder / given;
    auto file = TRY(resolved(path));
    if (!is_inside(file, TRY(resolved(folder))))
        return fail("{} isn't in your working folder ({}); make or copy it there first", path.native(),
                    folder.native());
    return file;
}

} // namespace

Result<std::string> blender(const Call& call) {
    auto program = blender::find();
    if (!program)
        return fail("Blender isn't installed on this computer (or isn't on the PATH; set VESK_BLENDER to "
                    "it). Draw the plans as SVG files instead.");
    auto script = TRY(call.required_raw("script"));
    blender::Job job{
        .folder = call.server.paths.research_dir(call.key),
        .script = std::move(script),
        .save_as = call.text("save_as").value_or("blender-run.py"),
        .scene = call.text("open"),
    };
    return TRY(blender::run(*program, job, call.stop)).report();
}

Result<std::string> attach_file(const Call& call) {
    auto& server = call.server;
    auto path = TRY(call.required_text("path"));
    auto file = TRY(file_in(server.paths.research_dir(call.key), path));
    auto name = call.text("name").value_or(lossy_utf8(file.filename().native()));
    // Reading a pipe would never end, and a huge file would not fit in memory.
    TRY(files::check_file(file));

    // The check and the read are two steps, between which another file may take its place.
    auto bytes = TRY(read_file(file, files::max_size).context(file.native()));
    auto attached =
        TRY(server.db.attach_bytes(server.paths, call.key, {.thread = server.thread}, name, bytes, call.now));
    return fmt::format("Attached {} ({}); it's shown with your reply.", attached.name,
                       files::size_text(attached.size));
}

} // namespace vesk_core::mcp::tool
