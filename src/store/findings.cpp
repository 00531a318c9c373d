// Findings. Every change of what one says keeps the version that it replaces.
#include "model/research.hpp"
#include "store/db.hpp"
#include "store/schema.hpp"
#include "store/typed_text.hpp"

namespace vesk_core {
namespace {

// Compares the trimmed, lowercased text with the allowed names and returns that form, so callers
// store what this returns and not what they were given. The error quotes the text as given. It is
// a template because the names come as arrays of different sizes.
template <class Names>
Result<std::string> check_word(std::string_view text, std::string_view what, const Names& names) {
    auto name = ascii_lower(trim(text));
    if (!is_one_of(name, names))
        return fail("unknown {} {}; use one of {}", what, in_quotes(text), join(names, ", "));
    return name;
}

// TOPICS holds structs, so their names are gathered into an array first; its size follows the
// table, which can grow without a change here.
Result<std::string> check_topic(std::string_view text) {
    std::array<std::string_view, std::size(TOPICS)> names;
    std::ranges::transform(TOPICS, names.begin(), &FindingTopic::name);
    return check_word(text, "topic", names);
}

Result<std::string> check_severity(std::string_view text) {
    return check_word(text, "severity", SEVERITIES);
}

// Runs of spaces are collapsed before the length is checked, so the limit of 300 applies to the
// summary as stored.
Result<std::string> check_summary(std::string_view text) {
    return check_length(collapse_spaces(text), "the summary", 300, "; put the rest in details");
}

// As the JSON array that is stored.
std::string clean_sources(const std::vector<std::string>& sources) {
    // These are views into `sources`, which must stay alive until the JSON is made. Blank entries
    // are dropped; order and duplicates are kept.
    std::vector<std::string_view> kept;
    for (const auto& source : sources)
        if (!trim(source).empty())
            kept.push_back(trim(source));
    return to_json_text(kept);
}

// `rowid` settles the order of versions that carry the same second, so they stay in the order in
// which they were replaced.
Result<> read_history(Sql& sql, Finding& finding) {
    finding.history = TRY(sql.all<FindingVersion>(
        "SELECT * FROM finding_history WHERE finding_id = ?1 ORDER BY at, rowid", finding.id));
    return {};
}

} // namespace

// Each statement does nothing when its table or index exists, so this can run on a database that
// already has them. The two indexes match the filters and orders of `Db::findings` and
// `read_history`.
Result<> findings::init(Sql& sql) {
    return sql.script(R"(
        CREATE TABLE IF NOT EXISTS findings (
            id INTEGER PRIMARY KEY,
            key TEXT NOT NULL,
            topic TEXT NOT NULL,
            severity TEXT NOT NULL,
            summary TEXT NOT NULL,
            details TEXT,
            sources TEXT NOT NULL DEFAULT '[]',
            author TEXT NOT NULL,
            updated_by TEXT NOT NULL,
            dismissed INTEGER NOT NULL DEFAULT 0,
            created_at INTEGER NOT NULL,
            updated_at INTEGER NOT NULL,
            thread_id INTEGER,
            note_id INTEGER
        );
        CREATE INDEX IF NOT EXISTS findings_key ON findings(key, created_at);
        CREATE TABLE IF NOT EXISTS finding_history (
            finding_id INTEGER NOT NULL,
            severity TEXT NOT NULL,
            summary TEXT NOT NULL,
            details TEXT,
            sources TEXT NOT NULL,
            by TEXT NOT NULL,
            at INTEGER NOT NULL
        );
        CREATE INDEX IF NOT EXISTS finding_history_id ON finding_history(finding_id, at);
    )");
}

Result<std::vector<Finding>> Db::findings(Text key) {
    auto all = TRY(sql_.all<Finding>("SELECT * FROM findings WHERE key = ?1 ORDER BY created_at, id", key));
    // An id comes back once for each version it has; the repeats do no harm, since the loop only
    // asks whether it is there. Findings that were never revised are spared a query of their own.
    auto revised = TRY(sql_.all<Id>(
        "SELECT finding_id FROM findings JOIN finding_history ON finding_id = id WHERE key = ?1", key));
    for (auto& finding : all)
        if (std::ranges::count(revised, finding.id) > 0)
            TRY(read_history(sql_, finding));
    return all;
}

Result<Finding> Db::finding(Id id) {
    auto found = TRY(sql_.find<Finding>("SELECT * FROM findings WHERE id = ?1", id));
    if (!found)
        return fail("no finding F{}", id);
    TRY(read_history(sql_, *found));
    return *found;
}

// Recording the same thing twice gives back the finding that is there, unchanged: its key and
// topic must be equal and its summary equal but for case. The severity, details and sources given
// the second time are then not stored, and a dismissed finding counts as a match too.
Result<Finding> Db::record_finding(Text key, const NewFinding& given, Text author, Seconds now) {
    auto topic = TRY(check_topic(given.topic));
    auto severity = TRY(check_severity(given.severity));
    auto summary = TRY(check_summary(given.summary));

    auto transaction = TRY(sql_.begin());
    auto id = TRY(
        sql_.find<Id>("SELECT id FROM findings WHERE key = ?1 AND topic = ?2 AND lower(summary) = lower(?3)",
                      key, topic, summary));
    // Past this block `id` is set either way, by the lookup or by the insert. A new row starts
    // with its author as `updated_by` and one time for both dates.
    if (!id) {
        TRY(touch(key, now));
        id = TRY(sql_.insert(
            "INSERT INTO findings (key, topic, severity, summary, details, sources, author, updated_by, "
            "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, ?8, ?8)",
            key, topic, severity, summary, non_blank(given.details), clean_sources(given.sources), author,
            now));
    }
    TRY(transaction.commit());
    return finding(*id);
}

Result<Finding> Db::update_finding(Id id, const FindingChanges& changes, Text by, Seconds now) {
    auto transaction = TRY(sql_.begin());
    auto old = TRY(finding(id));
    // Both sides go through `clean_sources`, so that the comparison below is between two JSON
    // texts made the same way.
    auto old_sources = clean_sources(old.sources);
    // Only a new value is checked; a field without a change keeps its old value as it is.
    auto severity = TRY(changes.severity ? check_severity(*changes.severity) : old.severity);
    auto summary = TRY(changes.summary ? check_summary(*changes.summary) : old.summary);
    auto details = changes.details ? non_blank(changes.details) : old.details;
    auto sources = changes.sources ? clean_sources(*changes.sources) : old_sources;
    // An update that changes nothing adds no version and leaves `updated_by` and `updated_at`
    // alone. Nothing has been written by then, so no commit is needed. A change of case in the
    // summary does count as a change.
    if (std::tie(severity, summary, details, sources) ==
        std::tie(old.severity, old.summary, old.details, old_sources))
        return old;

    // The replaced version is stored with its own writer and time, not those of this update. If A
    // records at 100 and B updates at 200, the history gets A and 100, and the row then says B and
    // 200.
    TRY(sql_.run("INSERT INTO finding_history (finding_id, severity, summary, details, sources, by, at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                 id, old.severity, old.summary, old.details, old_sources, old.updated_by, old.updated_at));
    TRY(sql_.run(
        "UPDATE findings SET severity = ?2, summary = ?3, details = ?4, sources = ?5, updated_by = ?6, "
        "updated_at = ?7 WHERE id = ?1",
        id, severity, summary, details, sources, by, now));
    TRY(touch(old.key, now));
    TRY(transaction.commit());
    return finding(id);
}

Result<Finding> Db::dismiss_finding(Id id, bool dismissed, Seconds now) {
    // Reading the finding first also makes an unknown id an error; the UPDATE alone would match no
    // row and still succeed. What the finding says stays the same, so no version is kept and
    // `updated_by` stays.
    auto key = TRY(finding(id)).key;
    TRY(sql_.run("UPDATE findings SET dismissed = ?2, updated_at = ?3 WHERE id = ?1", id, dismissed, now));
    TRY(touch(key, now));
    return finding(id);
}

Result<> Db::set_finding_origin(Id id, const Origin& origin) {
    return set_origin("findings", id, origin);
}

} // namespace vesk_core
