// The private runtime: a Node.js of Vesk's own, and the agents' npm packages installed with it. All of its
// state is in its folder, and whatever is there counts as installed only once it is whole.
#pragma once

#include "agents/node_download.hpp"
#include "agents/packages.hpp"
#include "model/paths.hpp"

namespace vesk_core::runtime {

struct PackageCommand {
    fs::path node;
    fs::path script;
};

class Runtime {
public:
    explicit Runtime(const Paths& paths, NodeArchive archive = {});

    fs::path node_home() const;
    fs::path node() const { return node_home() / "bin" / "node"; }
    fs::path npm_cli() const { return node_home() / "lib/node_modules/npm/bin/npm-cli.js"; }
    fs::path packages_dir() const { return root_ / "packages"; }
    fs::path package_home(const Package& package) const;

    bool installed(std::string_view spec) const;
    Result<PackageCommand> command(std::string_view spec) const;
    // Our own PATH, with the private Node.js first.
    std::string path_env() const;

    // Installs Node.js first when that is missing. Installs take turns: this waits for any other.
    Result<> install(std::string_view spec, const Progress& progress, const std::stop_token& stop) const;

private:
    Result<> install_node(const Progress& progress, const std::stop_token& stop) const;
    Result<> install_package(const Package& package, const Progress& progress,
                             const std::stop_token& stop) const;
    Result<fs::path> script_of(const Package& package) const;

    fs::path root_;
    NodeArchive archive_;
};

} // namespace vesk_core::runtime
