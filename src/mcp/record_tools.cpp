// The tools that read and add to a home's research record.
#include "documents/file_list.hpp"
#include "documents/home_markdown.hpp"
#include "mcp/tools.hpp"
#include "model/merged_view.hpp"

namespace vesk_core::mcp::tool {
namespace {

// One home in the answer of list_tracked. It gives the number of notes rather than their text;
// get_home is there for the rest.
struct TrackedRow {
    std::string key;
    std::size_t notes = 0;
    std::optional<Price> price;
    std::vector<std::string> projects;
    std::optional<Stage> stage;
    std::vector<std::string> tags;
    std::string title;

    VESK_RECORD(TrackedRow, key, notes, price, projects, stage, tags, title)
};

TrackedRow row_of(const Tracked& home) {
    TrackedRow row{
        .key = home.key,
        .notes = home.research.notes.size(),
        .price = research::lowest_price(home.snapshots),
        .stage = home.research.stage,
        .tags = home.research.tags,
        .title = research::title_or_key(home.snapshots, home.key),
    };
    // The memberships are reduced to the projects' names, which is why this member isn't set in
    // the initializer above.
    for (const auto& membership : home.research.projects)
        row.projects.push_back(membership.name);
    return row;
}

// One string counts as a list of it; whatever is no string is passed over.
std::vector<std::string> strings(const Json& value) {
    std::vector<std::string> texts;
    if (value.is_string())
        texts.emplace_back(text_of(value));
    for (const auto& item : items_of(value))
        if (item.is_string())
            texts.emplace_back(text_of(item));
    return texts;
}

// With id 12, severity "high" and summary "Roof leaks", this gives "Finding F12 [high] Roof
// leaks". The agent learns the number here that update_finding asks for, as a plain 12 without the
// F.
std::string finding_line(const Finding& finding) {
    return fmt::format("Finding F{} [{}] {}", finding.id, finding.severity, finding.summary);
}

// Questions and to-dos share one store and one run of numbers as far as this code goes: `kind`
// tells them apart there, `label` only in the reply. The item has to be added first, because its
// origin is recorded under the id that it gets.
Result<std::string> add_item(const Call& call, std::string_view kind, std::string_view label) {
    auto& server = call.server;
    auto text = TRY(call.required_text("text"));
    auto item = TRY(server.db.add_item(call.key, kind, text, call.text("who"), server.author, call.now));
    TRY(server.db.set_question_origin(item.id, {.thread = server.thread}, server.project));
    return fmt::format("{} #{}: {}", label, item.id, item.text);
}

// The home's topic of that name, which is started if there is none.
Result<Id> topic_named(const Call& call, std::string_view name) {
    auto& db = call.server.db;
    // Case is ignored, so "roof" finds a topic called "Roof", and the first match wins. Without
    // this search a note with other capitals would start a second topic. A new topic keeps the
    // spelling it was given.
    for (const auto& thread : TRY(db.threads(call.key)))
        if (ascii_lower(thread.name) == ascii_lower(name))
            return thread.id;
    return TRY(db.create_thread(call.key, std::nullopt, name, "general", call.now)).id;
}

} // namespace

Result<std::string> list_tracked(const Call& call) {
    std::vector<TrackedRow> rows;
    for (const auto& home : TRY(call.server.db.tracked()))
        rows.push_back(row_of(home));
    return to_pretty_json(rows);
}

Result<std::string> get_home(const Call& call) {
    auto& server = call.server;
    // The key may stand for a project's notes instead of a home. Then the project's brief is the
    // whole answer, and none of the steps for a home below are run.
    if (auto project = projects::of_notes_key(call.key))
        return server.db.project_brief(*project, Reports::whole);

    auto text = TRY(server.db.export_markdown_with(call.key, {.project = server.project}));
    auto record = TRY(server.db.research_for(call.key, server.project));
    // Files and history are added only if there are any, so the agent doesn't read an empty
    // section.
    if (auto attached = files::for_agent(server.paths, record.files); !attached.empty())
        text += '\n' + attached;
    if (auto history = TRY(server.db.history(call.key)); !history.empty())
        text +=
            "\n## Price and status history (per source, oldest first)\n\n" + to_pretty_json(history) + '\n';
    return text;
}

Result<std::string> add_link(const Call& call) {
    auto url = TRY(call.required_text("url"));
    TRY(call.server.db.add_link_in(call.key, call.server.thread, url, call.text("label"), call.now));
    return "Saved link " + url;
}

Result<std::string> record_finding(const Call& call) {
    auto& server = call.server;
    NewFinding given{.details = call.text("details"), .sources = strings(member(call.arguments, "sources"))};
    // Each of these fails on a missing or blank argument before anything is written. Whether the
    // topic and severity are known words isn't checked here.
    given.topic = TRY(call.required_text("topic"));
    given.severity = TRY(call.required_text("severity"));
    given.summary = TRY(call.required_text("summary"));

    auto finding = TRY(server.db.record_finding(call.key, given, server.author, call.now));
    // Needs the id from record_finding, so it comes second. Unlike a question's origin, this one
    // doesn't carry the project.
    TRY(server.db.set_finding_origin(finding.id, {.thread = server.thread}));
    return finding_line(finding);
}

Result<std::string> update_finding(const Call& call) {
    auto& server = call.server;
    auto id = TRY(call.number<Id>("id", "the finding's number"));
    // A bound server may change only its own home's findings. A number that isn't found gets the
    // same answer as one that belongs to another home. Without a binding, the number goes straight
    // to the database.
    if (server.listing)
        if (auto finding = server.db.finding(id); !finding || finding->key != server.listing)
            return fail("F{} isn't a finding about this home", id);

    // Details are read raw because blank ones clear what is there; text() would turn them into
    // none, which means "keep". For severity and summary a blank does count as left out.
    FindingChanges changes{
        .severity = call.text("severity"), .summary = call.text("summary"), .details = call.raw("details")};
    // Tells a list that was left out, which keeps the sources, from an empty one, which replaces
    // them with nothing.
    if (call.arguments.contains("sources"))
        changes.sources = strings(member(call.arguments, "sources"));
    return finding_line(TRY(server.db.update_finding(id, changes, server.author, call.now)));
}

Result<std::string> add_question(const Call& call) {
    return add_item(call, "question", "Open question");
}

Result<std::string> add_todo(const Call& call) {
    return add_item(call, "todo", "To-do");
}

Result<std::string> answer_question(const Call& call) {
    auto& server = call.server;
    auto id = TRY(call.number<Id>("id", "the question's number"));
    // Looked up before the answer is read, so that a wrong number is reported first, and because
    // the home and the kind must be checked before anything is written.
    auto question = TRY(server.db.question(id));
    if (server.listing && question.key != server.listing)
        return fail("question #{} is about a different home", id);
    if (question.is_todo())
        return fail("#{} is a to-do, not a question; the buyer marks it done", id);

    auto answer = TRY(call.required_text("answer"));
    TRY(server.db.answer_question(id, answer, call.text("source"), server.author, call.now));
    return fmt::format("Answered #{}", id);
}

Result<std::string> add_note(const Call& call) {
    auto& server = call.server;
    auto text = TRY(call.required_text("text"));
    std::optional<Id> topic;
    // A blank name counts as none, and then add_post gets no topic.
    if (auto name = call.text("topic"))
        topic = TRY(topic_named(call, *name));
    auto note = TRY(server.db.add_post(call.key, topic, text, server.author, call.now));
    // Relies on add_post returning a note with a thread even when no topic was given. The reply
    // names that thread, so the agent sees where the note went.
    return "Saved note in " + TRY(server.db.thread(*note.thread_id)).name;
}

} // namespace vesk_core::mcp::tool
