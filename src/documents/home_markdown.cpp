#include "documents/home_markdown.hpp"

#include "documents/blocks.hpp"
#include "model/merged_view.hpp"
#include "model/wording.hpp"

namespace vesk_core::research {
namespace {

struct Fact {
    std::string_view member;
    std::string_view label;
    std::string (*write_number)(std::uint64_t) = nullptr;
};

constexpr Fact facts[] = {
    {"title", "Description"},
    {"property_type", "Type"},
    {"status", "Status"},
    {"beds", "Beds"},
    {"baths", "Baths"},
    {"sqft", "Sqft", grouped},
    {"lot_sqft", "Lot sqft", grouped},
    {"year_built", "Built"},
    {"days_on_market", "Days on market"},
    {"hoa_monthly", "HOA / month", dollars},
    {"tax_annual", "Taxes / year", dollars},
    {"mls_id", "MLS #"},
    {"parcel_id", "Parcel"},
    {"broker", "Broker"},
};

std::string labelled(std::string_view label, const OptionalText& value) {
    return value ? fmt::format("{}: {}; ", label, *value) : "";
}

std::string in_topic(const Research& record, std::optional<Id> id) {
    const auto* thread = record.find_thread(id);
    return thread ? fmt::format("; in {}", thread->name) : "";
}

std::string header_line(const Research& record) {
    std::vector<std::string> parts;
    if (record.role == Role::selling)
        parts.emplace_back("**Role:** selling (the user's own home)");
    if (record.stage)
        parts.push_back(fmt::format("**Stage:** {}", spaced(word(*record.stage))));
    if (!record.tags.empty())
        parts.push_back(fmt::format("**Tags:** {}", join(record.tags, ", ")));
    return parts.empty() ? "" : join(parts, " · ") + "\n\n";
}

std::string listed_on(std::span<const Snapshot> snapshots, const SourceName& source_name) {
    return list_under("## Listed on", snapshots, [&](const Snapshot& snapshot) {
        const auto& listing = snapshot.listing;
        auto name = source_name(snapshot.source);
        return fmt::format("- {}: {} (seen {})",
                           listing.url ? fmt::format("[{}]({})", name, *listing.url) : name,
                           listing.price ? dollars(*listing.price) : "no price", date(snapshot.seen_at));
    });
}

std::string fact_list(const std::optional<SortedJson>& listing) {
    if (!listing)
        return "";
    const auto& view = *listing;
    std::string list = "## Facts\n\n";
    for (const auto& fact : facts) {
        const auto& value = member(view, fact.member);
        if (value.is_null() || (value.is_string() && trim(text_of(value)).empty()))
            continue;
        bool is_amount = fact.write_number && value.is_number_unsigned();
        list += fmt::format("- {}: {}\n", fact.label,
                            is_amount ? fact.write_number(value.get<std::uint64_t>()) : text(value));
    }
    for (const auto& [name, value] : member(view, "details").items())
        list += fmt::format("- {}: {}\n", spaced(name), text(value));
    return list + '\n';
}

std::string topics(const Research& record, const MarkdownView& view) {
    if (record.notes.empty())
        return "";
    std::string block =
        "## Topics\n\nWhat the user is working on for this home, each a thread of posts from them "
        "and research agents.\n\n";
    for (const auto& thread : record.threads) {
        auto posts = record.posts_in(thread.id);
        if (posts.empty())
            continue;
        block += fmt::format("### {}\n\n", thread.name);
        block += view.reply_thread == thread.id
                     ? "(The topic this run replies in: its posts are below, in full.)\n\n"
                     : posts_markdown(posts, view.short_reports ? Reports::summaries : Reports::whole);
    }
    return block;
}

std::string finding_lines(const Research& record, const Finding& finding) {
    auto sources = finding.sources.empty() ? "" : labelled("sources", join(finding.sources, ", "));
    auto update = finding.updated_at > finding.created_at
                      ? fmt::format(", updated {} by {}", date(finding.updated_at), finding.updated_by)
                      : "";
    auto details = finding.details ? replace_all('\n' + *finding.details, "\n", "\n  ") : "";
    return fmt::format("- F{} [{}] {} ({}{}, {}{}{}){}", finding.id, finding.severity, finding.summary,
                       sources, finding.author, date(finding.created_at), update,
                       in_topic(record, finding.thread_id), details);
}

std::string findings(const Research& record) {
    if (std::ranges::all_of(record.findings, &Finding::dismissed))
        return "";
    std::string block = "## Findings\n\n";
    for (const auto& topic : TOPICS)
        block += list_under(fmt::format("**{}**", topic.label), findings_on(record, topic.name),
                            [&](const Finding& finding) { return finding_lines(record, finding); });
    return block;
}

std::string open_line(const Research& record, const Question& item) {
    return fmt::format("- #{}: {} ({}added by {}, {}{})", item.id, item.text,
                       labelled(item.is_todo() ? "who" : "ask", item.who), item.author, date(item.created_at),
                       in_topic(record, item.thread_id));
}

std::string done_line(const Question& item) {
    return fmt::format("- #{}: {} ({})", item.id, item.text, date(item.updated_at));
}

std::string answered_line(const Question& item) {
    return fmt::format("- #{}: {} → {} ({}{}, {})", item.id, item.text, item.answer.value_or(""),
                       labelled("source", item.source), item.answered_by.value_or(item.author),
                       date(item.updated_at));
}

std::string questions(const Research& record) {
    auto open_question = [&](const Question& item) {
        return item.is_open() && !item.is_todo() ? open_line(record, item) : "";
    };
    auto open_todo = [&](const Question& item) {
        return item.is_open() && item.is_todo() ? open_line(record, item) : "";
    };
    auto done = [](const Question& item) { return item.status == "done" ? done_line(item) : ""; };
    auto answered = [](const Question& item) { return item.status == "answered" ? answered_line(item) : ""; };
    return list_under("## Open questions", record.questions, open_question) +
           list_under("## To-dos", record.questions, open_todo) +
           list_under("## Done", record.questions, done) +
           list_under("## Answered questions", record.questions, answered);
}

std::string purpose(const Research& record, const Run& run) {
    if (run.kind == RunKind::question)
        return fmt::format("question #{}", run.question_id.value_or(0));
    if (run.kind == RunKind::reply) {
        const auto* thread = record.find_thread(run.thread_id);
        return fmt::format("reply in {}", thread ? thread->name : "a topic");
    }
    auto kind = spaced(word(run.kind));
    return run.ask ? fmt::format("{} (asked: {})", kind, *run.ask) : kind;
}

std::string runs(const Research& record) {
    return list_under("## Research runs", record.runs, [&](const Run& run) {
        return fmt::format("- {} · {} · {} · {}", date(run.started_at), run.agent, purpose(record, run),
                           run.outcome.value_or("running"));
    });
}

std::string links(const Research& record) {
    return list_under("## Links", record.links, [&](const Link& link) {
        const auto* thread = record.find_thread(link.thread_id);
        return exports::link(link) + (thread ? fmt::format(" (in {})", thread->name) : "");
    });
}

std::string attached_files(const Research& record) {
    return list_under("## Files", record.files, [&](const Attachment& file) {
        return fmt::format("- {} ({}, added {}{})", exports::plain_text(file.name),
                           files::size_text(file.size), date(file.created_at),
                           in_topic(record, file.thread_id));
    });
}

} // namespace

std::string markdown(std::string_view key, const Research& record, std::span<const Snapshot> snapshots,
                     const MarkdownView& view, const SourceName& source_name) {
    // Merged once, for the title and the facts.
    std::optional<SortedJson> listing;
    if (!snapshots.empty())
        listing = merged(snapshots);
    auto document = fmt::format("# {}\n\n", listing ? title_of(*listing) : std::string(key)) +
                    header_line(record) + listed_on(snapshots, source_name) + fact_list(listing) +
                    topics(record, view) + findings(record) + questions(record) + runs(record) +
                    links(record) + attached_files(record);
    return exports::finish(document);
}

std::vector<Finding> findings_on(const Research& record, std::string_view topic) {
    auto findings = record.findings;
    std::erase_if(findings,
                  [&](const Finding& finding) { return finding.dismissed || finding.topic != topic; });
    std::ranges::stable_sort(findings, {},
                             [](const Finding& finding) { return exports::rank(finding.severity); });
    return findings;
}

} // namespace vesk_core::research
