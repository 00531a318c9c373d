/*
 * Turns what the user wrote for a package into a checked name and version, and finds the script to
 * run once that package lies on the disk. The name and version end up in folder names and on npm's
 * command line, so resolve() has to come before either use.
 */
#include "agents/packages.hpp"

#include "support/json.hpp"

#include <glib.h>

namespace vesk_core::runtime {
namespace {

constexpr std::pair<std::string_view, std::string_view> pinned[] = {
    {"@agentclientprotocol/claude-agent-acp", "0.85.1"},
    {"@agentclientprotocol/codex-acp", "2.1.1"},
};

bool is_made_of(std::string_view text, std::string_view punctuation) {
    auto allowed = [&](char c) { return g_ascii_isalnum(c) || punctuation.find(c) != std::string::npos; };
    // A leading dot would let ".." through as a folder, and a leading dash would read as an
    // option.
    return !text.empty() && !text.starts_with('.') && !text.starts_with('-') &&
           std::ranges::all_of(text, allowed);
}

bool is_package_name(std::string_view name) {
    bool scoped = name.starts_with('@');
    // The bool serves as the offset, 0 or 1, that skips the "@". "@scope/tool" gives two parts and
    // passes; "scope/tool" also gives two but is refused.
    auto parts = split(name.substr(scoped), '/');
    return parts.size() == (scoped ? 2 : 1) &&
           std::ranges::all_of(parts, [](auto part) { return is_made_of(part, "._-~"); });
}

// A number, a tag or a range.
bool is_version(std::string_view version) {
    return is_made_of(version, "._-+~^*<>=| ");
}

Json bin_entry(const Json& bin, std::string_view name) {
    auto own_name = split(name, '/').back();
    if (!bin.is_object())
        return bin;
    // A sole entry is taken whatever it is called. Among several, the one named like the package
    // without its scope counts.
    return bin.size() == 1 ? bin.front() : member(bin, own_name);
}

} // namespace

std::optional<std::string_view> pinned_version(std::string_view name) {
    for (const auto& [package, version] : pinned)
        if (package == name)
            return version;
    return std::nullopt;
}

Result<Package> resolve(std::string_view spec) {
    auto name = spec;
    std::string_view version;
    if (auto at = spec.rfind('@'); at != std::string::npos && at > 0) {
        name = spec.substr(0, at);
        version = spec.substr(at + 1);
    }
    if (version.empty())
        version = pinned_version(name).value_or("latest");
    if (!is_package_name(name) || !is_version(version))
        return fail("{} isn't the name of an npm package, with or without a version", in_quotes(spec));
    return Package{std::string(name), std::string(version)};
}

std::string folder_name(std::string_view name) {
    // No valid name contains "+", so two packages can't share a folder.
    return replace_all(name, "/", "+");
}

Result<fs::path> bin_script(const fs::path& folder, std::string_view name) {
    auto file = folder / "package.json";
    auto text = TRY(read_text_file(file).context(file.native()));
    auto manifest = TRY(parse_json(text).context(file.native()));
    auto entry = bin_entry(member(manifest, "bin"), name);
    if (!entry.is_string())
        return fail("{} has no program to run", name);
    auto script = folder / text_of(entry);
    if (!is_file(script))
        return fail("{}'s program is missing: {}", name, script.native());
    return script;
}

} // namespace vesk_core::runtime
