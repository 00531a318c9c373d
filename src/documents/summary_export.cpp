#include "documents/blocks.hpp"
#include "documents/exports.hpp"
#include "model/merged_view.hpp"
#include "model/wording.hpp"

namespace vesk_core::exports {
namespace {

// A page that several sources report is named once.
std::vector<std::string> listing_pages(std::span<const Snapshot> snapshots, const SourceName& source_name) {
    std::vector<std::string> pages;
    std::vector<std::string_view> addresses;
    for (const auto& snapshot : snapshots) {
        const auto& url = snapshot.listing.url;
        if (!url) {
            pages.push_back(source_name(snapshot.source));
        } else if (!is_one_of(*url, addresses)) {
            addresses.push_back(*url);
            pages.push_back(fmt::format("[{}]({})", source_name(snapshot.source), *url));
        }
    }
    return pages;
}

std::string market_line(const SortedJson& view, const std::vector<std::string>& pages) {
    std::vector<std::string> parts;
    if (auto status = text_of(member(view, "status")); !status.empty())
        parts.push_back(capitalized(research::spaced(status)));
    if (const auto& days = member(view, "days_on_market"); days.is_number_unsigned())
        parts.push_back(
            fmt::format("{} {} on market", days.get<std::uint64_t>(), days == 1 ? "day" : "days"));
    if (!pages.empty())
        parts.push_back(fmt::format("listed on {}", join(pages, ", ")));
    return join(parts, " · ");
}

std::string paragraph(std::string_view text) {
    return text.empty() ? "" : fmt::format("{}\n\n", text);
}

std::string listing(std::span<const Snapshot> snapshots, const SourceName& source_name) {
    auto view = research::merged(snapshots);
    std::vector lead{headline(view, snapshots).value_or(""),
                     market_line(view, listing_pages(snapshots, source_name))};
    std::erase(lead, "");
    return paragraph(join(lead, "  \n")) + paragraph(trim(text_of(member(view, "title")))) +
           list_under("## Details", facts(view), [](const std::string& fact) { return "- " + fact; });
}

std::string findings(std::vector<Finding> findings) {
    std::erase_if(findings, [](const Finding& item) { return item.dismissed; });
    std::ranges::stable_sort(findings, {}, [](const Finding& item) {
        const auto* topic = std::ranges::find(TOPICS, item.topic, &FindingTopic::name);
        return std::pair(rank(item.severity), topic == std::end(TOPICS) ? -1 : topic - TOPICS);
    });
    auto concern = [](const Finding& item) {
        return item.is_concern() ? finding(item, item.severity == "high" ? "Serious" : "Worth a look") : "";
    };
    auto other = [](const Finding& item) { return item.is_concern() ? "" : finding(item, std::nullopt); };
    return list_under("## Concerns", findings, concern) + list_under("## Also good to know", findings, other);
}

std::string questions(std::vector<Question> questions) {
    std::erase_if(questions, std::mem_fn(&Question::is_todo));
    auto answered = [](const Question& item) {
        return item.status == "answered"
                   ? fmt::format("- **{}** {}{}", item.text, item.answer.value_or(""), source_note(item))
                   : "";
    };
    auto open = [](const Question& item) { return item.is_open() ? "- " + item.text : ""; };
    return list_under("## What we've learned", questions, answered) +
           list_under("## Still finding out", questions, open);
}

} // namespace

std::string summary(std::string_view key, const Research& record, std::span<const Snapshot> snapshots,
                    const SourceName& source_name) {
    return finish(fmt::format("# {}\n\n", research::title_or_key(snapshots, key)) +
                  listing(snapshots, source_name) + findings(record.findings) + questions(record.questions) +
                  list_under("## Links", record.links, link));
}

} // namespace vesk_core::exports
