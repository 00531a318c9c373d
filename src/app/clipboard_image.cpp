/*
 * Fetches the clipboard's picture by trying up to three sources in turn: wl-paste, the toolkit,
 * xclip. The two programs share one path, which first lists the offered types and then fetches the
 * preferred one, each in a run of its own. Only the toolkit's failure or a stop there is returned
 * as an error; a program that fails just yields no picture.
 */
#include "app/clipboard_image.hpp"

#include "shell/clipboard.hpp"
#include "store/file_checks.hpp"
#include "support/process.hpp"
#include "support/record.hpp"
#include "support/tasks.hpp"
#include "support/text.hpp"

#include <cstdlib>

namespace vesk_app_lib {
namespace {

struct ImageType {
    std::string_view name;
    std::string_view extension;
};

// In the order of preference.
constexpr ImageType image_types[] = {
    {"image/png", "png"}, {"image/jpeg", "jpg"}, {"image/webp", "webp"}, {"image/gif", "gif"}};

struct Tool {
    const char* display_variable;
    const char* program;
    std::vector<std::string> list_types;
    std::vector<std::string> (*fetch)(const std::string& type);
};

// Without --no-newline, wl-paste may end its output with a newline that isn't part of the picture.
const Tool wl_paste{"WAYLAND_DISPLAY", "wl-paste", {"--list-types"}, [](const std::string& type) {
                        return std::vector<std::string>{"--no-newline", "--type", type};
                    }};
const Tool xclip{
    "DISPLAY", "xclip", {"-selection", "clipboard", "-t", "TARGETS", "-o"}, [](const std::string& type) {
        return std::vector<std::string>{"-selection", "clipboard", "-t", type, "-o"};
    }};

// Empty unless the program succeeds in time.
std::string output(const char* program, std::vector<std::string> args, const std::stop_token& stop) {
    // Each run has its own five seconds, so one tool can take about ten: five to list, five to
    // fetch.
    TimeLimit limit(std::chrono::seconds(5), stop);
    // A picture somewhat over the limit is still read, so that the user is told its size.
    auto finished = run_command({.program = program, .args = std::move(args)}, limit.token(),
                                {.max_output = 2 * files::max_size});
    return finished && finished->status.success() ? std::move(finished->output) : "";
}

std::optional<ClipboardImage> read_with(const Tool& tool, const std::stop_token& stop) {
    // With no display of its kind in the environment, the tool has nothing to connect to and isn't
    // started.
    if (!std::getenv(tool.display_variable))
        return std::nullopt;
    auto listed = output(tool.program, tool.list_types, stop);
    auto offered = split_lines(listed);
    // Types are compared whole, so stray white space around a listed name would hide a match.
    std::ranges::transform(offered, offered.begin(), trim);
    for (const auto& type : image_types) {
        // The outer loop follows our order, not the clipboard's: offered image/gif and image/png,
        // it takes the PNG.
        if (!is_one_of(type.name, offered))
            continue;
        auto bytes = output(tool.program, tool.fetch(std::string(type.name)), stop);
        // An empty fetch ends the search in this tool, even if a later type was offered too; the
        // caller moves on to its next source.
        return bytes.empty() ? std::nullopt : std::optional(ClipboardImage{std::move(bytes), type.extension});
    }
    return std::nullopt;
}

} // namespace

Result<std::optional<ClipboardImage>> clipboard_image(const std::stop_token& stop) {
    if (auto image = read_with(wl_paste, stop))
        return image;
    if (auto png = TRY(shell::clipboard_png(stop).context("couldn't read the clipboard")))
        return ClipboardImage{std::move(*png), "png"};
    return read_with(xclip, stop);
}

} // namespace vesk_app_lib
