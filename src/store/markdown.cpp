// The documents of documents/, filled from the database.
#include "documents/exports.hpp"
#include "documents/home_markdown.hpp"
#include "documents/project_brief.hpp"
#include "store/db.hpp"

namespace vesk_core {

// The view carries its own project, and research_for is given that one. The snapshots are looked
// up by key alone, so they don't depend on the project.
Result<std::string> Db::export_markdown_with(Text key, const MarkdownView& view,
                                             const SourceName& source_name) {
    auto record = TRY(research_for(key, view.project));
    auto listings = TRY(snapshots(key));
    return research::markdown(key, record, listings, view, source_name);
}

Result<std::string> Db::export_summary(Text key, OptionalId project, const SourceName& source_name) {
    auto record = TRY(research_for(key, project));
    auto listings = TRY(snapshots(key));
    return exports::summary(key, record, listings, source_name);
}

// The topic has to be read first, because its key is what finds the record and the snapshots.
Result<std::string> Db::export_topic(Id id) {
    auto topic = TRY(thread(id));
    auto record = TRY(research(topic.key));
    auto listings = TRY(snapshots(topic.key));
    return exports::topic(topic, record, listings);
}

// Only the thread's key is kept. The research of that key goes on whole, with the id to say which
// topic is meant.
Result<std::string> Db::thread_markdown(Id id) {
    auto key = TRY(thread(id)).key;
    return topic_markdown(TRY(research(key)), id);
}

// The first read that fails is what the caller gets, so project_markdown runs only with all three
// parts.
Result<std::string> Db::project_brief(Id id, Reports reports) {
    auto summary = TRY(project(id));
    auto homes = TRY(project_homes(id));
    auto notes = TRY(project_notes(id));
    return project_markdown(summary, homes, notes, reports);
}

} // namespace vesk_core
