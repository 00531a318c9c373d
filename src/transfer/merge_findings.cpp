// A finding can be edited on both sides, so it is known by how it began: its home, author, topic, time and
// first summary.
#include "support/environment.hpp"
#include "transfer/merge_records.hpp"

namespace vesk_core::transfer {
namespace {

struct KnownFinding {
    Id id = 0;
    std::string key;
    std::string author;
    std::string topic;
    Seconds created_at = 0;
    std::string first_summary;
    Seconds updated_at = 0;

    VESK_RECORD(KnownFinding, id, key, author, topic, created_at, first_summary, updated_at)

    auto identity() const { return std::tuple(key, author, topic, created_at, first_summary); }
};

struct Version {
    Id id = 0;
    Seconds updated_at = 0;
};

Result<std::vector<KnownFinding>> findings_in(Sql& sql, std::string_view schema) {
    return sql.all<KnownFinding>(fmt::format(R"(
        SELECT id, key, author, topic, created_at, updated_at,
               coalesce((SELECT h.summary FROM {0}.finding_history h WHERE h.finding_id = f.id
                         ORDER BY h.at, h.rowid LIMIT 1), f.summary) AS first_summary
        FROM {0}.findings f ORDER BY id)",
                                             schema));
}

// OR FAIL spares SQLite a journal for each of these many statements; a failure undoes the whole merge anyway.
Result<Id> copy_finding(Sql& sql, Id theirs) {
    static const auto statement = fmt::format(R"(
        INSERT OR FAIL INTO main.findings (key, topic, severity, summary, details, sources, author, updated_by,
                                   dismissed, created_at, updated_at, thread_id, note_id)
        SELECT key, topic, severity, summary, details, sources, author, updated_by,
               dismissed, created_at, updated_at, {}, {}
        FROM theirs.findings t WHERE id = ?1)",
                                              our_thread, our_note);
    return sql.insert(statement, theirs);
}

Result<> take_their_version(Sql& sql, Id ours, Id theirs) {
    return sql.run(R"(
        UPDATE OR FAIL main.findings AS m SET severity = t.severity, summary = t.summary, details = t.details,
            sources = t.sources, updated_by = t.updated_by, dismissed = t.dismissed, updated_at = t.updated_at
        FROM theirs.findings AS t WHERE m.id = ?1 AND t.id = ?2)",
                   ours, theirs);
}

Result<> copy_history(Sql& sql, Id ours, Id theirs) {
    return sql.run(R"(
        INSERT OR FAIL INTO main.finding_history (finding_id, severity, summary, details, sources, by, at)
        SELECT ?1, severity, summary, details, sources, by, at FROM theirs.finding_history h
        WHERE h.finding_id = ?2
          AND NOT EXISTS (SELECT 1 FROM main.finding_history x
                          WHERE x.finding_id = ?1 AND x.at = h.at AND x.summary = h.summary
                            AND x.severity = h.severity)
        ORDER BY h.at, h.rowid)",
                   ours, theirs);
}

// An edit that the other side never saw must not vanish because it lost: it becomes an earlier version.
Result<> keep_losing_version(Sql& sql, Id ours, Id theirs, std::string_view loser) {
    return sql.run(fmt::format(R"(
        INSERT OR FAIL INTO main.finding_history (finding_id, severity, summary, details, sources, by, at)
        SELECT m.id, {0}.severity, {0}.summary, {0}.details, {0}.sources, {0}.updated_by, {0}.updated_at
        FROM main.findings m, theirs.findings t
        WHERE m.id = ?1 AND t.id = ?2
        AND (m.severity, m.summary, m.details, m.sources) IS NOT (t.severity, t.summary, t.details, t.sources)
        AND NOT EXISTS (SELECT 1 FROM main.finding_history h WHERE h.finding_id = m.id
                        AND (h.severity, h.summary, h.details, h.sources)
                            IS ({0}.severity, {0}.summary, {0}.details, {0}.sources)))",
                               loser),
                   ours, theirs);
}

} // namespace

Result<std::uint64_t> merge_findings(Sql& sql) {
    std::map<decltype(KnownFinding().identity()), Version> here;
    for (const auto& finding : TRY(findings_in(sql, "main")))
        here[finding.identity()] = {finding.id, finding.updated_at};

    std::uint64_t added = 0;
    for (const auto& theirs : TRY(findings_in(sql, "theirs"))) {
        auto [entry, is_new] = here.try_emplace(theirs.identity(), Version{0, theirs.updated_at});
        auto& ours = entry->second;
        if (is_new)
            ours.id = TRY(copy_finding(sql, theirs.id));
        TRY(copy_history(sql, ours.id, theirs.id));
        added += is_new;

        bool theirs_is_later = theirs.updated_at > ours.updated_at;
        TRY(keep_losing_version(sql, ours.id, theirs.id, theirs_is_later ? "m" : "t"));
        if (theirs_is_later)
            TRY(take_their_version(sql, ours.id, theirs.id));
    }
    return added;
}

} // namespace vesk_core::transfer
