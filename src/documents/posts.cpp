#include "documents/posts.hpp"

#include "documents/blocks.hpp"
#include "model/wording.hpp"

namespace vesk_core {
namespace {

std::string attached_to(const Research& record, const Note& post) {
    auto names = attached_names(record, post);
    return names.empty() ? "" : fmt::format("Attached (in the home's files, above): {}\n\n", names);
}

std::string raised_in(const Research& record, Id thread) {
    std::string lines;
    for (const auto& item : record.questions)
        if (item.thread_id == thread)
            lines += fmt::format("- #{} [{} · {}] {}\n", item.id, item.kind, item.status, item.text);
    for (const auto& finding : record.findings)
        if (finding.thread_id == thread && !finding.dismissed)
            lines += fmt::format("- F{} [{}] {}\n", finding.id, finding.severity, finding.summary);
    return lines.empty() ? "" : "Raised in this topic:\n\n" + lines;
}

} // namespace

std::string attached_names(const Research& record, const Note& post) {
    std::vector<std::string> names;
    for (const auto& file : record.files)
        if (file.note_id == post.id)
            names.push_back(exports::plain_text(file.name));
    return join(names, ", ");
}

std::string posts_markdown(const std::vector<Note>& posts, Reports reports) {
    std::string document;
    for (const auto& post : posts) {
        bool shortened = reports == Reports::summaries && post.author != the_user;
        document += fmt::format("**{} · {}**\n\n{}\n\n", research::date(post.created_at), post.author,
                                shortened ? research::report_summary(post.body) : post.body);
    }
    return document;
}

std::string topic_markdown(const Research& record, Id thread) {
    std::string document;
    for (const auto& post : record.posts_in(thread))
        document += fmt::format("**Post {} · {} · {}**\n\n{}\n\n{}", post.id, research::date(post.created_at),
                                post.author, post.body, attached_to(record, post));
    document += raised_in(record, thread);
    return exports::finish(document);
}

} // namespace vesk_core
