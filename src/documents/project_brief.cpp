#include "documents/project_brief.hpp"

#include "model/merged_view.hpp"
#include "model/wording.hpp"

namespace vesk_core {
namespace {

std::string home_line(const Tracked& home) {
    const auto& record = home.research;
    auto price = research::lowest_price(home.snapshots);
    return fmt::format("- {} ({}): {}, {}, {} concerns, {} open items\n",
                       research::title_or_key(home.snapshots, home.key), home.key,
                       record.stage ? research::spaced(word(*record.stage)) : "no stage",
                       price ? fmt::format("${}", *price) : "no price",
                       std::ranges::count_if(record.findings, &Finding::is_concern),
                       std::ranges::count_if(record.questions, &Question::is_open));
}

} // namespace

std::string project_markdown(const Project& project, const std::vector<Tracked>& homes, const Research& notes,
                             Reports reports) {
    auto brief = fmt::format("## The project: {} ({})\n\n", project.name, word(project.side));
    if (!homes.empty()) {
        brief += "Its homes (stage, price, concerns, open items):\n\n";
        for (const auto& home : homes)
            brief += home_line(home);
        brief += '\n';
    }
    for (const auto& thread : notes.threads)
        if (auto posts = notes.posts_in(thread.id); !posts.empty())
            brief += fmt::format("### Project notes: {}\n\n{}", thread.name, posts_markdown(posts, reports));
    return brief;
}

} // namespace vesk_core
