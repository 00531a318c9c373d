/*
 * Decides what a run is about and which topic it posts to, then fills the briefing for its prompt.
 * Under one hold of the database lock, find_focus reads the record and takes one of three
 * branches: a question, a reply or the home itself. The branch sets the topic, the run's kind and
 * the focus, and the later steps of gather_subject choose the document and the playbook by them.
 */
#include "app/research/subject.hpp"

#include "app/markdown.hpp"
#include "documents/file_list.hpp"

namespace vesk_app_lib {
namespace {

using agents::Focus;

bool on_project_notes(const ResearchRequest& request) {
    return projects::of_notes_key(request.key).has_value();
}

Result<> focus_on_question(Db& db, const ResearchRequest& request, Seconds now, Subject& subject) {
    auto question = TRY(db.question(*request.question));
    // The question's id and the home's key arrive separately in the request, so they are checked
    // against each other before a topic is chosen.
    if (question.key != request.key)
        return fail("question #{} is about a different home", question.id);
    // A question that already has a topic stays in it; any other goes to the home's research
    // topic.
    auto thread = question.thread_id ? *question.thread_id : TRY(db.research_thread(request.key, now));
    subject.topic = TRY(db.thread(thread));
    subject.kind = RunKind::question;
    subject.briefing.focus = {.kind = Focus::Kind::question, .question = question};
    return {};
}

Result<> focus_on_topic(Db& db, const ResearchRequest& request, Subject& subject) {
    // Checks that the topic belongs with this key before anything is read from it. The dereference
    // below is sound because find_focus comes here only when a reply is set.
    TRY(db.check_thread(request.key, request.reply));
    subject.topic = TRY(db.thread(*request.reply));
    subject.kind = RunKind::reply;
    auto& focus = subject.briefing.focus;
    focus.kind = on_project_notes(request) ? Focus::Kind::project_reply : Focus::Kind::reply;
    focus.topic = subject.topic.name;
    focus.posts = TRY(db.thread_markdown(subject.topic.id));
    return {};
}

Result<> focus_on_home(Db& db, const ResearchRequest& request, Seconds now, Subject& subject) {
    subject.topic = TRY(db.thread(TRY(db.research_thread(request.key, now))));
    subject.kind = request.follow_up ? RunKind::follow_up : RunKind::research;
    subject.briefing.focus.kind = request.follow_up ? Focus::Kind::follow_up : Focus::Kind::research;
    return {};
}

Result<Subject> find_focus(Db& db, const ResearchRequest& request, Seconds now) {
    // Comes before research_for, so that the record is read with the home already in the project.
    // A notes key is not a home and is never added.
    if (request.project && !on_project_notes(request))
        TRY(db.add_home(*request.project, request.key, std::nullopt, now));
    Subject subject;
    subject.record = TRY(db.research_for(request.key, request.project));
    TRY(request.question ? focus_on_question(db, request, now, subject)
        : request.reply  ? focus_on_topic(db, request, subject)
                         : focus_on_home(db, request, now, subject));
    return subject;
}

// A home within a project gives two parts, its own page and then the project's brief. A home alone
// gives only the first, and a project's notes only the second. Reports are left long just for a
// plain research run, and a reply also tells the view which topic it answers in.
Result<std::string> document_of(AppState& state, const ResearchRequest& request, const Subject& subject) {
    std::vector<std::string> parts;
    if (!on_project_notes(request)) {
        MarkdownView view{.project = request.project, .short_reports = subject.kind != RunKind::research};
        if (subject.kind == RunKind::reply)
            view.reply_thread = subject.topic.id;
        parts.push_back(TRY(markdown_with(state, request.key, view)));
    }
    if (request.project)
        parts.push_back(TRY(state.db.lock()->project_brief(*request.project, Reports::summaries)));
    return join(parts, "\n");
}

} // namespace

Result<Subject> gather_subject(AppState& state, const ResearchRequest& request, Seconds now) {
    // The lock ends with this statement. It must, because document_of takes the same lock again
    // for the project's brief.
    auto subject = TRY(find_focus(*state.db.lock(), request, now));
    auto& briefing = subject.briefing;
    briefing.document = TRY(document_of(state, request, subject));
    briefing.playbook = TRY(playbooks::for_kind(state.paths, subject.topic.kind));
    briefing.files = files::for_agent(state.paths, subject.record.files);
    briefing.ask = request.ask;
    briefing.role = subject.record.role;
    return subject;
}

} // namespace vesk_app_lib
