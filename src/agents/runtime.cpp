/*
 * Installs Node.js and npm packages under one root folder and answers which of them are ready to
 * run. An install takes the process-wide lock, fetches Node.js if its program is missing, then
 * lets that Node.js run npm for the package. Node.js is prepared in a scratch folder and renamed
 * into place; a package is built in its final folder and counts only once its marker is written.
 * The queries take no lock and rely on that order.
 */
#include "agents/runtime.hpp"

#include "support/environment.hpp"
#include "support/process.hpp"
#include "support/tasks.hpp"

#include <condition_variable>

namespace vesk_core::runtime {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view marker = ".vesk-installed";
// A folder with this marker counts as installed too, but new installs write only the one above.
constexpr std::string_view former_marker = ".quendrix-installed";

// One for the whole process. Unlike a mutex, it can be waited for with a stop token.
class InstallLock {
public:
    explicit InstallLock(const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        // Gives the condition's value, so it is false only when a stop arrives while another
        // install holds the lock. In that case taken_ is already true, and setting it below
        // changes nothing.
        held_ = freed_.wait(lock, stop, [] { return !taken_; });
        taken_ = true;
    }
    InstallLock(const InstallLock&) = delete;
    ~InstallLock() {
        // One that gave up waiting must not free the lock under its holder.
        if (!held_)
            return;
        std::lock_guard lock(mutex_);
        taken_ = false;
        freed_.notify_all();
    }

    bool held() const { return held_; }

private:
    static inline std::mutex mutex_;
    static inline std::condition_variable_any freed_;
    static inline bool taken_ = false;
    bool held_ = false;
};

// What a program that failed has to say for itself.
std::string said_or(const Finished& ran, std::string_view fallback) {
    constexpr std::size_t error_lines = 8;
    // The end of the error output is preferred, then the normal output; blank text is passed over.
    for (const auto& said : {last_lines(ran.errors, error_lines), lossy_utf8(ran.output)})
        if (!trim(said).empty())
            return std::string(trim(said));
    return std::string(fallback);
}

// Fails when the program does.
Result<Finished> run_quietly(const Command& command, std::chrono::seconds time, std::string_view fallback,
                             const std::stop_token& stop) {
    TimeLimit limit(time, stop);
    auto ran = run_command(command, limit.token());
    // Both the time limit and the caller's stop end the program through one token. Only the former
    // is reworded here: 30s reads "30 seconds" and 5min "5 minutes". A stop keeps the error from
    // run_command().
    if (!ran && limit.expired())
        return time < 1min ? fail("didn't finish within {} seconds", time.count())
                           : fail("didn't finish within {} minutes", time / 1min);
    if (ran && !ran->status.success())
        return Failure(said_or(*ran, fallback));
    return ran;
}

Result<> check_node(const fs::path& node, const std::stop_token& stop) {
    auto ran = TRY(run_quietly({node, {"--version"}}, 30s, "no version", stop));
    // An exact match, so an archive given to the constructor must hold this very release. On a
    // mismatch, whatever the program printed becomes the error.
    if (trim(ran.output) != node_version)
        return Failure(said_or(ran, "no version"));
    return {};
}

Result<> make_empty_folder(const fs::path& folder) {
    TRY(remove_path(folder).context(folder.native()));
    return create_folder(folder).context(folder.native());
}

// Removes what lies beside the kept folder under a name with this prefix.
void remove_other_versions(const fs::path& kept, std::string_view prefix) {
    // A folder that can't be listed or removed is passed over, since the new install is already
    // complete.
    for (const auto& other : list_folder(kept.parent_path()).value_or(std::vector<fs::path>()))
        if (other != kept && other.filename().native().starts_with(prefix))
            ignore(remove_path(other));
}

} // namespace

// Agents run in folders of their own, so a relative data folder would not do.
Runtime::Runtime(const Paths& paths, NodeArchive archive)
    : root_(absolute_path(paths.runtime_dir())), archive_(std::move(archive)) {}

fs::path Runtime::node_home() const {
    // The version is part of the path, so a build with another node_version finds no Node.js here
    // and installs its own.
    return root_ / fmt::format("node-{}", node_version);
}

fs::path Runtime::package_home(const Package& package) const {
    return packages_dir() / fmt::format("{}@{}", folder_name(package.name), package.version);
}

Result<fs::path> Runtime::script_of(const Package& package) const {
    return bin_script(package_home(package) / "node_modules" / package.name, package.name);
}

bool Runtime::installed(std::string_view spec) const {
    auto package = resolve(spec);
    if (!package || !is_file(node()))
        return false;
    auto home = package_home(*package);
    // The version comes from the resolved spec. One that resolves to "latest" has a folder ending
    // in "@latest", and once that is marked, newer releases are not looked for.
    return is_file(home / marker) || is_file(home / former_marker);
}

Result<PackageCommand> Runtime::command(std::string_view spec) const {
    auto package = TRY(resolve(spec));
    if (!installed(spec))
        return fail("{} isn't installed", package.name);
    auto script = TRY(script_of(package));
    return PackageCommand{node(), script};
}

std::string Runtime::path_env() const {
    // An empty entry would stand for the working folder, and a colon would cut ours in two.
    std::vector<std::string> entries;
    if (auto own = node().parent_path().native(); !contains(own, ":"))
        entries.push_back(own);
    if (auto inherited = environment_variable("PATH"))
        entries.push_back(*inherited);
    return join(entries, ":");
}

Result<> Runtime::install(std::string_view spec, const Progress& progress,
                          const std::stop_token& stop) const {
    auto package = TRY(resolve(spec));
    InstallLock install_lock(stop);
    if (!install_lock.held())
        return stopped();
    // Asked only once the lock is held, because the install that this one waited for may have been
    // the same package.
    if (installed(spec))
        return {};
    if (!is_file(node()))
        TRY(install_node(progress, stop));
    return install_package(package, progress, stop);
}

Result<> Runtime::install_node(const Progress& progress, const std::stop_token& stop) const {
    auto scratch = root_ / "node.partial";
    // Must equal the top folder inside the archive, since the check and the move below look for it
    // by this name.
    auto unpacked = scratch / fmt::format("node-{}-linux-x64", node_version);
    auto archive = unpacked.native() + ".tar.gz";
    TRY(make_empty_folder(scratch));
    TRY(download(archive_, archive, progress, stop));

    progress("Unpacking…");
    TRY(run_quietly({"tar", {"-xf", archive, "-C", scratch}}, 5min, "tar failed", stop)
            .context("couldn't unpack Node.js"));
    // It is tried before it is moved into place, where it would count as installed.
    if (auto runs = check_node(unpacked / "bin" / "node", stop); !runs) {
        ignore(remove_path(scratch));
        return std::move(runs).context("Node.js doesn't run");
    }

    // A rename can't replace a folder that has something in it, such as a node_home() that lost
    // its program.
    TRY(remove_path(node_home()).context(node_home().native()));
    TRY(rename_path(unpacked, node_home()).context(node_home().native()));
    ignore(remove_path(scratch));
    // The scratch folder is "node.partial", which this prefix doesn't match.
    remove_other_versions(node_home(), "node-v");
    return {};
}

Result<> Runtime::install_package(const Package& package, const Progress& progress,
                                  const std::stop_token& stop) const {
    auto home = package_home(package);
    auto cache = root_ / "npm-cache";
    auto exact = fmt::format("{}@{}", package.name, package.version);
    // Without a marker, anything in this folder is left from an install that didn't finish.
    TRY(make_empty_folder(home));

    progress("Downloading the agent (a few hundred MB, so this can take a few minutes)…");
    // The private Node.js runs npm's script directly, and comes first in PATH for whatever npm
    // starts. The cache is kept under the root, apart from the user's own.
    Command npm{.program = node(),
                .args = {npm_cli(), "install", "--no-audit", "--no-fund", "--no-update-notifier",
                         "--loglevel=error", "--prefix", home, exact},
                .env = {{"PATH", path_env()}, {"npm_config_cache", cache}}};
    TRY(run_quietly(npm, 30min, "npm failed", stop).context("couldn't install " + package.name));
    // A package without a program to start fails here, before the marker could make it count.
    TRY(script_of(package));
    // Has to be the last step that can fail: if anything before it breaks off, the folder stays
    // unmarked and the next install clears it.
    TRY(write_file(home / marker, exact + '\n').context(home.native()));

    ignore(remove_path(cache));
    remove_other_versions(home, folder_name(package.name) + '@');
    return {};
}

} // namespace vesk_core::runtime
