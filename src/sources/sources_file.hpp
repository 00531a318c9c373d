// sources.json: which listing sources there are. It can hold keys, so only its owner may read it.
#pragma once

#include "sources/listing_source.hpp"
#include "sources/page_loader.hpp"
#include "support/files.hpp"

namespace vesk_core::sources {

// Headers or variables, by name.
using NamedValues = std::map<std::string, std::string>;

struct SourceEntry {
    std::string id;
    std::string name; // the id, when the file gives none
    Backend backend = Backend::mock;
    bool enabled = true;
    std::uint64_t timeout_secs = 60;
    // A command source.
    std::string command;
    std::vector<std::string> args;
    NamedValues env;
    bool setup = false;
    // An HTTP source.
    std::string url;
    NamedValues headers;
    // The listing site.
    OptionalText base_url;

    VESK_RECORD(SourceEntry, id, name, backend, enabled, timeout_secs, command, args, env, setup, url,
                headers, base_url)
    static constexpr auto required = word_list("id", "backend");
};

class SourcesFile {
public:
    // The default: the listing site alone.
    SourcesFile();

    static Result<SourcesFile> parse(std::string_view text);
    // Writes the default when there is no file.
    static Result<SourcesFile> load_or_init(const fs::path& path);
    // Replaces the file whole, keeping the members that this version does not know.
    Result<> save(const fs::path& path) const;

    const std::vector<SourceEntry>& entries() const { return entries_; }
    // False when no entry has this id.
    bool set_enabled(std::string_view id, bool enabled);

private:
    SourcesFile(Json document, std::vector<SourceEntry> entries);
    std::string text() const;

    Json document_;
    std::vector<SourceEntry> entries_;
};

// One live source for each entry, enabled or not. Each keeps its data in a folder of its own below `folder`.
// Without a loader, the listing site is read over plain HTTP.
SourceList build_with(const SourcesFile& file, const fs::path& folder,
                      std::shared_ptr<PageLoader> loader = nullptr);

} // namespace vesk_core::sources
