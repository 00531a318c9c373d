// The commands that offer a newer version of Vesk and install it.
#include "app/build_settings.hpp"
#include "app/commands/groups.hpp"
#include "app/own_path.hpp"
#include "shell/updater.hpp"

namespace vesk_app_lib {
namespace {

// What check_update answers with. Only the version and the notes go out; the update itself stays
// on this side.
struct UpdateInfo {
    std::string version;
    OptionalText notes;

    VESK_RECORD(UpdateInfo, version, notes)
};

shell::Updater updater() {
    return {.package = "vesk",
            .version = build_settings.version,
            .endpoint = build_settings.update_endpoint,
            .public_key = build_settings.update_public_key};
}

Result<std::optional<shell::Update>> find_update(const std::stop_token& stop) {
    return updater().check(stop).context("couldn't check for updates");
}

Result<std::optional<UpdateInfo>> check_update(AppState&, const std::stop_token& stop) {
    // A failed check returns here as an error, while a check that finds nothing newer succeeds
    // with an empty value.
    auto update = TRY(find_update(stop));
    if (!update)
        return std::nullopt;
    return UpdateInfo{update->version, update->notes};
}

Result<> refuse_during_runs(std::size_t runs) {
    if (runs == 0)
        return {};
    // With runs = 1 this reads "1 research run is going; … let it finish or stop it first"; with
    // 3, "3 research runs are going; … let them finish or stop them first".
    return fail("{0} research run{1} going; updating restarts Vesk, so let {2} finish or stop {2} first",
                runs, runs == 1 ? " is" : "s are", runs == 1 ? "it" : "them");
}

Result<> install(const shell::Update& update, const std::stop_token& stop) {
    auto report = [](std::uint64_t done, std::optional<std::uint64_t> total) {
        // Both elements are optional because an array has one element type; the total is empty
        // while the size is unknown.
        shell::emit("update-progress", std::array{std::optional(done), total});
    };
    // If the program's own path can't be found, TRY returns before the download begins.
    return updater().download_and_install(update, TRY(own_path()), report, stop);
}

Result<> install_update(AppState& state, const std::stop_token& stop) {
    TRY(refuse_during_runs(state.runs.list().size()));
    // Looks again rather than relying on an earlier check_update, so what gets installed is what
    // is offered now.
    auto update = TRY(find_update(stop));
    if (!update)
        return fail("Vesk is already up to date");
    TRY(install(*update, stop).context(fmt::format("couldn't install {}", update->version)));
    // The window is gone before a reply could reach it.
    shell::quit(shell::Ending::restart);
    return {};
}

} // namespace

CommandRows update_commands() {
    return {
        task("check_update", check_update),
        task("install_update", install_update),
    };
}

} // namespace vesk_app_lib
