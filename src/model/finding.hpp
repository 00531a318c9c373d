// Findings: what research established about a home, with the versions that each has replaced.
#pragma once

#include "support/environment.hpp"
#include "support/sqlite.hpp"
#include "support/text.hpp"

namespace vesk_core {

struct FindingTopic {
    std::string_view name;
    std::string_view label;
};

// In the order in which documents list them.
inline constexpr FindingTopic TOPICS[] = {
    {"records", "Ownership, sales, taxes, liens"},
    {"permits", "Permits and code enforcement"},
    {"condition", "Condition, systems, and the listing's claims"},
    {"utilities", "Septic, well, water, sewer, and utilities"},
    {"zoning", "Zoning and surroundings"},
    {"hazards", "Flood, fire, environmental, and other hazards"},
    {"hoa", "HOA"},
    {"other", "Anything else"},
};

// The most serious first.
inline constexpr auto SEVERITIES = word_list("high", "medium", "low", "info");

struct FindingVersion {
    std::string severity;
    std::string summary;
    OptionalText details;
    std::vector<std::string> sources;
    std::string by;
    Seconds at = 0;

    VESK_RECORD(FindingVersion, severity, summary, details, sources, by, at)
};

struct Finding {
    Id id = 0;
    std::string key;
    std::string topic; // one of TOPICS, not a Thread
    std::string severity;
    std::string summary;
    OptionalText details;
    std::vector<std::string> sources; // addresses, or names of attached files
    std::string author;
    std::string updated_by;
    bool dismissed = false;
    Seconds created_at = 0;
    Seconds updated_at = 0;
    std::optional<Id> thread_id;
    std::optional<Id> note_id;
    std::vector<FindingVersion> history; // oldest first

    VESK_RECORD(Finding, id, key, topic, severity, summary, details, sources, author, updated_by, dismissed,
                created_at, updated_at, thread_id, note_id, history)

    bool is_concern() const { return !dismissed && (severity == "high" || severity == "medium"); }
};

// A finding as it is handed in, not yet checked.
struct NewFinding {
    std::string topic;
    std::string severity;
    std::string summary;
    OptionalText details;
    std::vector<std::string> sources;
};

// What is left out keeps its value; blank details clear them.
struct FindingChanges {
    OptionalText severity;
    OptionalText summary;
    OptionalText details;
    std::optional<std::vector<std::string>> sources;
};

} // namespace vesk_core
