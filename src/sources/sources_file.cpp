/*
 * Reads the list of sources, changes it and builds the live sources from it. The JSON document is
 * kept beside the entries parsed from it: saving writes the document, while building uses the
 * entries, so a change has to be made in both. Parsing fails on the first bad entry instead of
 * skipping it, which keeps the two lists in the same order and of the same length.
 */
#include "sources/sources_file.hpp"

#include "sources/command_source.hpp"
#include "sources/http_source.hpp"
#include "sources/mock_source.hpp"
#include "sources/redfin/source.hpp"
#include "support/url.hpp"

namespace vesk_core::sources {
namespace {

constexpr std::string_view default_document =
    R"({"sources": [{"id": "redfin", "name": "Redfin", "backend": "redfin", "enabled": true,
                     "timeout_secs": 120}]})";

// The name filled in here goes only into the entry. The document stays without one, so saving does
// not add it to the user's file.
Result<SourceEntry> read_entry(const Json& json) {
    auto entry = TRY(from_json_value<SourceEntry>(json));
    if (entry.id.empty())
        return fail("`id` is empty");
    if (entry.backend == Backend::command && entry.command.empty())
        return fail("a command source needs a `command`");
    if (entry.backend == Backend::http && entry.url.empty())
        return fail("an HTTP source needs a `url`");
    if (entry.name.empty())
        entry.name = entry.id;
    return entry;
}

// Different ids get different folders, and none can lead out of the parent.
std::string folder_name(std::string_view id) {
    // The id ".." becomes "%2E%2E", an ordinary folder name instead of the parent.
    return replace_all(percent_encode(id), ".", "%2E");
}

std::shared_ptr<ListingSource> make_source(const SourceEntry& entry, const fs::path& folder,
                                           const std::shared_ptr<PageLoader>& loader) {
    switch (entry.backend) {
    case Backend::redfin:
        return std::make_shared<redfin::Source>(entry, folder, loader);
    case Backend::command:
        return std::make_shared<CommandSource>(entry, folder);
    case Backend::http:
        return std::make_shared<HttpSource>(entry);
    case Backend::mock:
        break;
    }
    // Reached by the mock backend, which leaves the switch. Like the HTTP source, it is given no
    // folder.
    return std::make_shared<MockSource>(entry.id, entry.name);
}

} // namespace

// The default goes through the same checks as a user's file, and its result is taken without a
// test, so `default_document` must always parse.
SourcesFile::SourcesFile() : SourcesFile(parse(default_document).take()) {}

SourcesFile::SourcesFile(Json document, std::vector<SourceEntry> entries)
    : document_(std::move(document)), entries_(std::move(entries)) {}

Result<SourcesFile> SourcesFile::parse(std::string_view text) {
    auto document = TRY(parse_json(text));
    if (!member(document, "sources").is_array())
        return fail("expected an object with a list named `sources`");

    std::vector<SourceEntry> entries;
    for (const auto& json : member(document, "sources")) {
        // Counted from one for the user: with two entries already read, a bad one is reported as
        // "source 3".
        auto entry = TRY(read_entry(json).context(fmt::format("source {}", entries.size() + 1)));
        // Ids must be unique because `set_enabled` stops at the first match and the id alone names
        // the source's folder.
        if (std::ranges::count(entries, entry.id, &SourceEntry::id) > 0)
            return fail("duplicate source id {}", in_quotes(entry.id));
        entries.push_back(std::move(entry));
    }
    return SourcesFile(std::move(document), std::move(entries));
}

Result<SourcesFile> SourcesFile::load_or_init(const fs::path& path) {
    // A file that the user writes meanwhile is theirs to keep.
    if (!path_exists(path))
        TRY(write_new_file(path, SourcesFile().text()).context(path.native()));
    // Read from disk even when the default was just written, so both cases take the same path.
    return parse(TRY(read_text_file(path).context(path.native()))).context(path.native());
}

Result<> SourcesFile::save(const fs::path& path) const {
    return write_file(path, text()).context(path.native());
}

std::string SourcesFile::text() const {
    return to_pretty_json(document_) + '\n';
}

bool SourcesFile::set_enabled(std::string_view id, bool enabled) {
    auto entry = std::ranges::find(entries_, id, &SourceEntry::id);
    if (entry == entries_.end())
        return false;
    entry->enabled = enabled;
    // The entry's index is also its place in the document: the second entry changes `sources[1]`.
    // Nothing reaches the disk until `save`.
    document_["sources"][entry - entries_.begin()]["enabled"] = enabled;
    return true;
}

SourceList build_with(const SourcesFile& file, const fs::path& folder, std::shared_ptr<PageLoader> loader) {
    // One loader is made here and shared by all the listing site's entries.
    if (!loader)
        loader = std::make_shared<HttpLoader>();
    SourceList list;
    // The entry's `setup` flag counts only for a command source; the listing site has a set-up
    // whatever the flag says, and the other backends have none.
    for (const auto& entry : file.entries())
        list.push_back({
            .source = make_source(entry, folder / folder_name(entry.id), loader),
            .backend = entry.backend,
            .timeout_secs = entry.timeout_secs,
            .enabled = entry.enabled,
            .has_setup =
                entry.backend == Backend::redfin || (entry.backend == Backend::command && entry.setup),
        });
    return list;
}

} // namespace vesk_core::sources
