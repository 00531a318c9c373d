// A home's tags and saved links.
#include "model/research.hpp"
#include "store/db.hpp"
#include "store/typed_text.hpp"

namespace vesk_core {
namespace {

// Adding and removing both go through this, so a tag can be removed in any spelling that cleans to
// the same text: "  Big   Garden" becomes "big garden". The limit of 40 applies to the cleaned
// text.
Result<std::string> clean_tag(std::string_view text) {
    return check_length(lower(collapse_spaces(text)), "tag", 40);
}

Result<std::string> clean_url(std::string_view text) {
    auto url = trim(text);
    auto has_scheme = [&](std::string_view scheme) {
        return url.size() > scheme.size() && ascii_lower(url.substr(0, scheme.size())) == scheme;
    };
    // More than one word means white space inside the link.
    if (!(has_scheme("https://") || has_scheme("http://")) || split_words(url).size() > 1)
        return fail("link must start with http:// or https://, got {}", in_quotes(url));
    return std::string(url);
}

} // namespace

Result<Research> Db::add_tag(Text key, Text tag, Seconds now) {
    auto cleaned = TRY(clean_tag(tag));
    TRY(touch(key, now));
    // A tag the home already has is ignored, though the home still counts as changed.
    TRY(sql_.run("INSERT OR IGNORE INTO tags (key, tag) VALUES (?1, ?2)", key, cleaned));
    return research(key);
}

Result<Research> Db::remove_tag(Text key, Text tag, Seconds now) {
    auto cleaned = TRY(clean_tag(tag));
    TRY(sql_.run("DELETE FROM tags WHERE key = ?1 AND tag = ?2", key, cleaned));
    TRY(touch(key, now));
    return research(key);
}

Result<Research> Db::add_link_in(Text key, OptionalId thread, Text url, const OptionalText& label,
                                 Seconds now) {
    // The link and its topic are both checked before the first write, so a refused link does not
    // mark the home as changed.
    auto cleaned = TRY(clean_url(url));
    TRY(check_thread(key, thread));
    TRY(touch(key, now));
    TRY(sql_.run("INSERT INTO links (key, url, label, created_at, thread_id) VALUES (?1, ?2, ?3, ?4, ?5)",
                 key, cleaned, non_blank(label), now, thread));
    return research(key);
}

Result<Research> Db::delete_link(Id id, Seconds now) {
    // The home has to be read first; once the row is deleted, nothing tells whose link it was.
    auto key = TRY(owner("links", id));
    TRY(sql_.run("DELETE FROM links WHERE id = ?1", id));
    TRY(touch(key, now));
    return research(key);
}

} // namespace vesk_core
