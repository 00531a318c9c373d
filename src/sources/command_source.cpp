/*
 * Answers searches, detail look-ups and setup by running a configured program anew for each
 * request. The request is written as JSON and goes to `ask`, which builds the command line and
 * environment with `command`, feeds the program one line and returns its output. The public
 * methods parse that output and hide the values of the entry's variables in what they return. The
 * data folder gives the program a place to keep things between runs.
 */
#include "sources/command_source.hpp"

#include "model/paths.hpp"
#include "sources/reply.hpp"

namespace vesk_core::sources {
namespace {

constexpr std::size_t error_lines_shown = 5;

struct DetailsRequest {
    std::string action = "details";
    Listing listing;

    VESK_RECORD(DetailsRequest, action, listing)
};

// A program sees its variables expanded, and that is how it would repeat them.
NamedValues as_seen_by_program(NamedValues variables) {
    for (auto& [name, value] : variables)
        value = expand(value).value_or(value);
    return variables;
}

} // namespace

CommandSource::CommandSource(const SourceEntry& entry, fs::path folder)
    : ListingSource(entry.id, entry.name), entry_(entry), folder_(std::move(folder)),
      secrets_(as_seen_by_program(entry.env)) {}

Result<SearchReply> CommandSource::search(const Query& query, const std::stop_token& stop) {
    // Hidden after parsing, when JSON's escapes are undone: a value with a quote in it reads
    // differently in the raw output.
    return secrets_.hide_in(parse_reply(TRY(ask(to_json_text(query), stop))));
}

Result<Listing> CommandSource::fetch_details(const Listing& listing, const std::stop_token& stop) {
    auto output = TRY(ask(to_json_text(DetailsRequest{.listing = listing}), stop));
    return secrets_.hide_in(from_json_text<Listing>(output).context("details response is not a listing"));
}

Result<Json> CommandSource::setup(const SetupRequest& request, const SetupProgress& progress,
                                  const std::stop_token& stop) {
    // Without a setup of its own the entry gets the base class's answer, and the program is not
    // run.
    if (!entry_.setup)
        return ListingSource::setup(request, progress, stop);
    auto output = TRY(ask(to_json_text(request), stop, progress));
    auto status = TRY(secrets_.hide_in(parse_json(output).context("setup response is not valid JSON")));
    // Valid JSON is not enough: an array or a bare number is turned down.
    if (!status.is_object())
        return fail("setup response must be a JSON object");
    return status;
}

Result<Command> CommandSource::command() const {
    Command command;
    command.program = TRY(expand(entry_.command));
    for (const auto& argument : entry_.args)
        command.args.push_back(TRY(expand(argument)));
    for (const auto& [name, value] : entry_.env)
        command.env[name] = TRY(secrets_.hide_in(expand(value)));
    // Made before the run, so that the program finds its folder there.
    TRY(create_folder(folder_).context(folder_.native()));
    // Set after the entry's own variables, so it replaces one of the same name.
    command.env["VESK_SOURCE_DATA"] = folder_;
    return command;
}

Result<std::string> CommandSource::ask(const std::string& request, const std::stop_token& stop,
                                       const SetupProgress& progress) const {
    // The newline lets the program read its request as one line.
    auto input = request + '\n';
    RunOptions options{.input = input, .max_output = largest_reply};
    // The program reports progress on its error stream, line by line, with the variables' values
    // hidden before the caller sees them.
    if (progress)
        options.on_error_line = [&](std::string_view line) { progress(secrets_.hide(line)); };

    auto to_run = TRY(command());
    auto finished =
        TRY(run_command(to_run, stop, options).context(fmt::format("`{}` failed", to_run.program)));
    if (finished.status.success())
        return std::move(finished.output);
    // Hidden before the cut, so that a value of several lines is still whole when it is looked
    // for.
    auto errors = last_lines(secrets_.hide(finished.errors), error_lines_shown);
    return fail("`{}` exited with {}{}{}", to_run.program, finished.status.text(), errors.empty() ? "" : ": ",
                errors);
}

} // namespace vesk_core::sources
