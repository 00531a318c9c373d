// The configuration and data folders, and the names of everything below them.
#pragma once

#include "support/files.hpp"

namespace vesk_core {

struct Attachment;

// A home key as a folder name: one underscore for each character that is not an ASCII letter or digit.
std::string safe_key(std::string_view key);

// The accessors only join names; a folder is created by whoever first writes into it.
struct Paths {
    fs::path config;
    fs::path data;

    // VESK_HOME for both, or else the user's XDG folders, into which it moves those of Vesk's former name.
    static Result<Paths> standard();

    fs::path database() const { return data / "vesk.sqlite3"; }
    fs::path photos_dir() const { return data / "photos"; }
    fs::path pasted_dir() const { return data / "pasted"; }
    fs::path runtime_dir() const { return data / "runtime"; }
    fs::path backups_dir() const { return data / "backups"; }
    fs::path sources_dir() const { return data / "sources"; }
    fs::path files_root() const { return data / "files"; }
    fs::path research_root() const { return data / "research"; }
    fs::path files_dir(std::string_view key) const { return files_root() / safe_key(key); }
    fs::path research_dir(std::string_view key) const { return research_root() / safe_key(key); }
    // Every file has a folder of its own, named by its id, so no two names ever clash.
    fs::path attachment(const Attachment& file) const;

    fs::path sources_file() const { return config / "sources.json"; }
    fs::path agents_file() const { return config / "agents.json"; }
    fs::path backup_file() const { return config / "backup.json"; }
    fs::path playbooks_dir() const { return config / "playbooks"; }
};

// VESK_PLUGINS, or else the folder "plugins" of the source tree, if there is one.
std::optional<fs::path> plugins_dir();

// Replaces "${plugins}" and a leading "~/" in a command source's setting.
Result<std::string> expand(std::string_view text);

} // namespace vesk_core
