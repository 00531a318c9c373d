// The commands that reach the listing sources: their list, searches, set-up, details, links and rechecks.
#include "app/commands/groups.hpp"
#include "app/source_list.hpp"
#include "sources/links.hpp"
#include "sources/requests.hpp"
#include "sources/search.hpp"
#include "support/turn.hpp"

namespace vesk_app_lib {
namespace {

// A flat copy of one entry for the page, with no pointer to the live source. `status` fills it by
// position, and both the first two and the last two fields share a type, so a new order here needs
// the same order there.
struct SourceInfo {
    std::string id;
    std::string name;
    sources::Backend backend;
    bool enabled = false;
    bool setup = false;

    VESK_RECORD(SourceInfo, id, name, backend, enabled, setup)
};

struct SourcesStatus {
    fs::path config_path;
    std::vector<SourceInfo> sources;

    VESK_RECORD(SourcesStatus, config_path, sources)
};

// Also the reply of the two commands that change the list, so the page gets the new state without
// asking again.
SourcesStatus status(AppState& state) {
    SourcesStatus reply{.config_path = state.paths.sources_file()};
    for (const auto& entry : state.sources.copy())
        reply.sources.push_back(
            {entry.source->id(), entry.source->name(), entry.backend, entry.enabled, entry.has_setup});
    return reply;
}

Result<SourcesStatus> set_source_enabled(AppState& state, const std::string& source_id, bool enabled) {
    // Starting from the file, not the live list, keeps what the user has edited by hand.
    auto path = state.paths.sources_file();
    auto file = TRY(sources::SourcesFile::load_or_init(path));
    // An unknown id stops here, before the file is written or the live list touched.
    if (!file.set_enabled(source_id, enabled))
        return fail("no source {} in {}", in_quotes(source_id), path.native());
    // The file is saved before the live list changes. If saving fails, the sources in use stay as
    // they were and still agree with the file.
    TRY(file.save(path));
    use_sources(state, file);
    return status(state);
}

Result<SourcesStatus> reload_sources(AppState& state) {
    TRY(reload_source_list(state));
    return status(state);
}

// The reply tells only whether the search ran. Outcomes reach the page as "search-source" events
// while it runs, and "search-done" carries the page's own search id back.
Result<> run_search(AppState& state, std::uint64_t search_id, Query query, OptionalId saved_id,
                    const std::stop_token& stop) {
    // `on_done` refers to `search_id` on this stack frame, so the listener must not be called once
    // this function has returned.
    search::Listener listener{
        .on_source = [](const search::SourceOutcome& outcome) { shell::emit("search-source", outcome); },
        .on_done = [&] { shell::emit("search-done", search_id); },
    };
    // The run keeps the list it started with, even if `set_source_enabled` puts another in place
    // meanwhile.
    return search::run(state.db, state.sources.copy(), {search_id, std::move(query), saved_id}, listener,
                       stop);
}

Result<Json> source_setup(AppState& state, const std::string& source_id, OptionalText run, OptionalText input,
                          const std::stop_token& stop) {
    // Each line goes out with its source's id, so the output of two set-ups running at once can be
    // told apart.
    auto progress = [&](std::string_view line) {
        shell::emit("setup-progress", Json{{"line", line}, {"source_id", source_id}});
    };
    sources::SetupRequest request{.input = std::move(input), .run = std::move(run)};
    return sources::run_setup(state.sources.copy(), source_id, request, progress, stop);
}

// So that the photo outlasts the listing.
void save_photo(AppState& state, const Listing& listing, const std::stop_token& stop) {
    if (!listing.photo_url)
        return;
    // A photo that fails to load is only logged: the caller already has its listing, and that
    // should still reach the page.
    if (auto photo = state.photos.load(*listing.photo_url, stop); !photo)
        warn("{}", photo.error());
}

// The photo is taken from the fuller listing, which may have one where the page's listing had
// none. The reply waits until the photo has been tried.
Result<Listing> fetch_details(AppState& state, const std::string& source_id, const Listing& listing,
                              const std::stop_token& stop) {
    auto fuller = TRY(sources::fetch_details(state.db, state.sources.copy(), source_id, listing, stop));
    save_photo(state, fuller, stop);
    return fuller;
}

// Gives the key of the stored home. The photo comes last, so its failure cannot undo the adding.
Result<std::string> add_from_link(AppState& state, std::string url, std::optional<Stage> stage,
                                  OptionalId project, const std::stop_token& stop) {
    links::NewLink link{std::move(url), stage, project};
    auto added = TRY(links::add(state.db, state.sources.copy(), link, unix_now(), stop));
    save_photo(state, added.row.listing, stop);
    return added.row.key;
}

Result<links::Rechecked> recheck_tracked(AppState& state, bool all, const std::stop_token& stop) {
    // A second recheck is refused at once rather than queued. The turn lasts until the function
    // returns, so it covers the whole run.
    Turn turn(state.rechecking);
    if (!turn)
        return fail("already checking tracked homes");
    auto scope = all ? links::Scope::all : links::Scope::stale;
    auto progress = [](links::Progress step) { shell::emit("recheck-progress", step); };
    return links::recheck(state.db, state.sources.copy(), scope, unix_now(), progress, stop);
}

} // namespace

// `set_source_enabled` loads, edits and saves the file, so it belongs on the command thread: two
// such calls cannot interleave and lose an edit. The rows below the first three may wait on a
// source, so each gets a thread.
CommandRows source_commands() {
    constexpr auto source_arg = arg<std::string>("sourceId");
    return {
        sync("list_sources", status),
        sync("set_source_enabled", set_source_enabled, source_arg, arg<bool>("enabled")),
        sync("reload_sources", reload_sources),
        task("search", run_search, arg<std::uint64_t>("searchId"), arg<Query>("query"),
             arg<OptionalId>("savedId")),
        task("source_setup", source_setup, source_arg, arg<OptionalText>("run"), arg<OptionalText>("input")),
        task("fetch_details", fetch_details, source_arg, arg<Listing>("listing")),
        task("add_from_link", add_from_link, arg<std::string>("url"), arg<std::optional<Stage>>("stage"),
             project_arg),
        task("recheck_tracked", recheck_tracked, arg<bool>("all")),
    };
}

} // namespace vesk_app_lib
