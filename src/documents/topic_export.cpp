#include "documents/blocks.hpp"
#include "documents/exports.hpp"
#include "model/merged_view.hpp"
#include "model/wording.hpp"

namespace vesk_core::exports {
namespace {

template <class Item>
std::vector<Item> filed_in(Id thread, std::vector<Item> items) {
    std::erase_if(items, [&](const Item& item) { return item.thread_id != thread; });
    return items;
}

std::string posts(const Research& record, Id thread) {
    std::string block;
    for (auto& post : record.posts_in(thread)) {
        post.body.resize(trim_end(post.body).size());
        block += posts_markdown({post}, Reports::whole);
        if (auto names = attached_names(record, post); !names.empty())
            block += fmt::format("Attached: {}\n\n", names);
    }
    return block;
}

std::string findings(std::vector<Finding> findings) {
    std::ranges::stable_sort(findings, {}, [](const Finding& item) { return rank(item.severity); });
    return list_under("## Findings", findings, [](const Finding& item) {
        return item.dismissed ? "" : finding(item, capitalized(item.severity));
    });
}

std::string question_line(const Question& item) {
    if (item.is_todo())
        return "";
    bool answered = item.status == "answered" && item.answer;
    return fmt::format("- {}{}", item.text,
                       answered ? fmt::format(" → {}{}", *item.answer, source_note(item)) : " (open)");
}

std::string todo_line(const Question& item) {
    if (!item.is_todo())
        return "";
    return fmt::format("- [{}] {}{}", item.status == "done" ? 'x' : ' ', item.text,
                       item.who ? fmt::format(" ({})", *item.who) : "");
}

std::string questions(std::vector<Question> items) {
    std::erase_if(items, [](const Question& item) { return item.status == "dropped"; });
    return list_under("## Questions", items, question_line) + list_under("## To-dos", items, todo_line);
}

std::string files_and_links(const Research& record, Id thread) {
    std::vector<std::string> lines;
    for (const auto& file : filed_in(thread, record.files))
        if (!file.note_id)
            lines.push_back(
                fmt::format("- {} ({})", exports::plain_text(file.name), files::size_text(file.size)));
    for (const auto& item : filed_in(thread, record.links))
        lines.push_back(link(item));
    return list_under("## Files and links", lines, std::identity());
}

} // namespace

std::string topic(const Thread& topic, const Research& record, std::span<const Snapshot> snapshots) {
    return finish(fmt::format("# {}\n\n{}\n\n", topic.name, research::title_or_key(snapshots, topic.key)) +
                  posts(record, topic.id) + findings(filed_in(topic.id, record.findings)) +
                  questions(filed_in(topic.id, record.questions)) + files_and_links(record, topic.id));
}

} // namespace vesk_core::exports
