/*
 * Readies the environment and builds the live state at start-up. The database is opened and tidied
 * while it is still a local value, then moved into the AppState, which afterwards gets its sources
 * and its browser bridge. Opening the database and closing interrupted runs are the steps whose
 * errors are returned; trouble with the sources file, left files or the bridge is reported, and
 * start-up goes on.
 */
#include "app/set_up.hpp"

#include "app/own_path.hpp"
#include "app/source_list.hpp"
#include "store/pasted.hpp"

#include <cstdlib>

namespace vesk_app_lib {
namespace {

sources::SourcesFile sources_or_defaults(const Paths& paths) {
    auto file = sources::SourcesFile::load_or_init(paths.sources_file());
    if (!file)
        std::fputs(fmt::format("sources config error, using defaults: {}\n", file.error()).c_str(), stderr);
    return file.value_or(sources::SourcesFile());
}

} // namespace

void find_packaged_plugins() {
    auto program = own_path();
    if (plugins_dir() || !program)
        return;
    // Two levels up from the program: /usr/bin/vesk leads to /usr/share/vesk/plugins.
    auto packaged = program->parent_path().parent_path() / "share/vesk/plugins";
    if (is_folder(packaged))
        setenv("VESK_PLUGINS", packaged.c_str(), 1);
}

Result<std::unique_ptr<AppState>> set_up(const Paths& paths) {
    // The settings name the agents' sign-ins and the sources' own folders.
    make_private(paths.config);
    files::clear_old_pasted(paths);
    auto sources_file = sources_or_defaults(paths);

    auto db = TRY(Db::open(paths.database()));
    // Has to happen before the state exists, since its tasks may start runs of their own, which
    // must not be closed as interrupted.
    TRY(db.close_interrupted_runs());
    if (auto cleared = db.clear_left_files(paths); !cleared)
        warn("{}", cleared.error());

    auto state = std::make_unique<AppState>(paths, std::move(db));
    use_sources(*state, sources_file);
    if (auto bridge = user_browse::Bridge::start(state->db, paths))
        state->bridge = std::move(*bridge);
    else
        warn("{}", bridge.error());
    return state;
}

} // namespace vesk_app_lib
