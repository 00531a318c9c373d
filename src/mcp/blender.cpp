/*
 * Runs a script in Blender, in the background, for a job's working folder, and tells how it went.
 * The names are checked before the script is written; then the folder's files are noted with their
 * times, and the output goes to a log beside them. Once Blender has ended, the log's tail and a
 * second listing, compared with the first, complete the result.
 */
#include "mcp/blender.hpp"

#include "support/environment.hpp"
#include "support/process.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace vesk_core::blender {
namespace {

constexpr std::string_view log_name = "blender-output.log";
constexpr std::size_t lines_reported = 60;
// A script that prints in a loop can leave a log of gigabytes.
constexpr off_t log_bytes_read = 1 << 20;
constexpr int deepest_level = 2;

using FileTimes = std::map<fs::path, fs::file_time_type>;

// Only a bare name passes: a slash, a backslash, a NUL (hence the explicit length of 3) or a
// leading dot is refused, so "../a.py" and ".py" both fail. The extension has to be given in lower
// case, as only the name is lowered.
Result<fs::path> name_in(const fs::path& folder, std::string_view given, std::string_view extension) {
    constexpr std::string_view forbidden("/\\\0", 3);
    auto name = trim(given);
    if (name.find_first_of(forbidden) != std::string_view::npos || name.starts_with('.') ||
        !ascii_lower(name).ends_with(extension))
        return fail("{0} should be a {1} file name in your working folder, like \"build{1}\"",
                    in_quotes(name), extension);
    return folder / name;
}

// Links are not followed, and whatever cannot be read is passed over.
FileTimes files(const fs::path& folder, int level = 0) {
    // The folder itself is level 0, so a/b/c.png is listed and a/b/c/d.png is not.
    FileTimes found;
    for (const auto& path : list_folder(folder).value_or(std::vector<fs::path>())) {
        std::error_code error;
        auto status = fs::symlink_status(path, error);
        if (fs::is_directory(status) && level < deepest_level)
            found.merge(files(path, level + 1));
        else if (fs::is_regular_file(status))
            found[path] = fs::last_write_time(path, error);
    }
    return found;
}

std::vector<std::string> changed_since(const FileTimes& before, const fs::path& folder,
                                       const fs::path& script) {
    std::vector<std::string> changed;
    // A time that differs counts as a change, even an earlier one. Deleted files go unreported,
    // since only the new listing is walked.
    for (const auto& [path, time] : files(folder)) {
        auto earlier = before.find(path);
        if (path != script && path != folder / log_name &&
            (earlier == before.end() || earlier->second != time))
            changed.push_back(lossy_utf8(path.lexically_relative(folder).native()));
    }
    std::ranges::sort(changed);
    return changed;
}

std::string tail_of(Descriptor& log) {
    // A log shorter than log_bytes_read is taken from its start: one of 3 MiB is read from 2 MiB
    // on, one of 500 bytes from 0.
    lseek(log.get(), std::max<off_t>(0, lseek(log.get(), 0, SEEK_END) - log_bytes_read), SEEK_SET);
    std::string bytes(log_bytes_read, '\0');
    bytes.resize(log.read(bytes).value_or(0));
    return last_lines(lossy_utf8(bytes), lines_reported);
}

Result<Command> command_for(const fs::path& program, const Job& job, const fs::path& script) {
    Command command{.program = program, .args = {"-b"}, .folder = job.folder, .reach = Reach::all};
    if (job.scene) {
        auto scene = TRY(name_in(job.folder, *job.scene, ".blend"));
        if (!is_file(scene))
            return fail("there's no {} in your working folder", scene.filename().native());
        // Blender works through its arguments in order, so the scene has to stand ahead of
        // --python for the script to find it open.
        command.args.push_back(scene);
    }
    // Without the exit code, a script that raises would look like one that finished.
    command.args.insert(command.args.end(), {"--python-exit-code", "1", "--python", script});
    return command;
}

// Blender and whatever it started have ended when this returns.
Result<Ran> run_to_end(const Command& command, const Descriptor& log, Duration time,
                       const std::stop_token& stop) {
    auto child = TRY(Child::start(command, &log).context("couldn't start Blender (" + command.program + ")"));
    TimeLimit limit(time, stop);
    auto status = child.wait(limit.token());
    // Only a failed wait is put down to the time limit: a status that did arrive is kept even if
    // the limit has just expired, and other failures go to the caller.
    if (!status && limit.expired())
        return Ran{.timed_out = true};
    auto code = TRY(std::move(status)).code;
    return Ran{.code = code};
}

std::string status_line(const Ran& ran) {
    if (ran.timed_out)
        return fmt::format("Stopped after {} minutes.", time_limit.count());
    if (!ran.code)
        return "Blender was stopped.";
    if (ran.code == 0)
        return "Finished.";
    return fmt::format("Failed (exit code {}): the script raised an error, or Blender couldn't run it.",
                       *ran.code);
}

} // namespace

std::string Ran::report() const {
    auto made =
        changed.empty() ? "No files were made or changed." : "Made or changed: " + join(changed, ", ");
    return fmt::format("{}\n{}\n\nOutput (the end of it):\n{}", status_line(*this), made, tail);
}

std::optional<fs::path> find() {
    std::vector<fs::path> candidates{environment_variable("VESK_BLENDER").value_or("")};
    if (auto folders = environment_variable("PATH"))
        for (auto folder : split(*folders, ':'))
            candidates.push_back(fs::path(folder) / "blender");
    candidates.emplace_back("/Applications/Blender.app/Contents/MacOS/Blender");

    auto found = std::ranges::find_if(candidates, is_file);
    if (found == candidates.end())
        return std::nullopt;
    // A PATH entry may be relative, "tools" giving "tools/blender", which would name another file
    // from another folder.
    return absolute_path(*found);
}

Result<Ran> run(const fs::path& program, const Job& job, const std::stop_token& stop) {
    TRY(create_folder(job.folder).context(job.folder.native()));
    auto script = TRY(name_in(job.folder, job.save_as, ".py"));
    // Built before the script is written, so that a refused or missing scene leaves no new script
    // behind.
    auto command = TRY(command_for(program, job, script));
    TRY(write_file(script, job.script).context(script.native()));

    // Listed after the script is written and before Blender starts, so that the differences come
    // from the run.
    auto before = files(job.folder);
    auto log_path = job.folder / log_name;
    auto log = TRY(open_file(log_path, O_RDWR | O_CREAT | O_TRUNC).context(log_path.native()));
    auto ran = TRY(run_to_end(command, log, job.limit, stop));
    ran.tail = tail_of(log);
    ran.changed = changed_since(before, job.folder, script);
    return ran;
}

} // namespace vesk_core::blender
