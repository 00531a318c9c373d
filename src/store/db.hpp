// The database: one connection to the one SQLite file, and every operation on it. This is the table of
// contents; each family is defined in the file of its name, beside its tables.
//
// A Db is used by one thread at a time. The application and the tool server each have their own, on the same
// file. An operation that needs the time is given it, so that it writes one time everywhere.
#pragma once

#include "support/environment.hpp"
#include "support/files.hpp"
#include "support/sqlite.hpp"
#include "support/text.hpp"

#include <functional>

namespace vesk_core {

struct Attachment;
struct Finding;
struct FindingChanges;
struct Listing;
struct MarkdownView;
struct Membership;
struct NewFinding;
struct Note;
struct Observation;
struct Origin;
struct Paths;
struct Project;
struct Query;
struct Question;
struct Research;
struct ResultRow;
struct Run;
struct RunEnd;
struct RunStart;
struct SavedSearch;
struct Snapshot;
struct Thread;
struct Tracked;
enum class Reports;
enum class Role;
enum class Side;
enum class Stage;

namespace files {
class Incoming;
} // namespace files

namespace watch {
struct Changes;
struct Run;
} // namespace watch

class Db {
public:
    using Text = std::string_view;
    using OptionalId = std::optional<Id>;

    // Creates the file and its folder when they are missing, and brings the schema up to date.
    static Result<Db> open(const fs::path& file);
    // Of a connection that is open already, also to a database in memory.
    static Result<Db> init(Sql sql);

    // For work on the file as a whole, and for making several operations one transaction.
    Sql& sql() { return sql_; }

    // listings.cpp
    Result<std::vector<ResultRow>> observe(Text source, std::vector<Listing> listings, Seconds now);
    Result<ResultRow> observe_one(Text source, Listing listing, Seconds now);
    Result<std::vector<Snapshot>> snapshots(Text key);
    Result<std::vector<Observation>> history(Text key);
    Result<std::string> resolve_key(Text text);

    // searches.cpp
    Result<Id> save_search(Text name, const Query& query, Id project, Seconds now);
    Result<> update_search(Id id, Text name, const Query& query);
    Result<> delete_search(Id id);
    Result<std::vector<SavedSearch>> saved_searches_in(OptionalId project);

    // watch.cpp
    Result<OptionalText> watched_query(Id search);
    Result<> record_watch(Id search, const watch::Run& run, Seconds now);
    Result<watch::Changes> watch_changes(Id search);
    Result<> mark_watch_seen(Id search, Seconds now);
    Result<> reset_watch(Id search);
    Result<std::uint64_t> watch_change_count(Id search);

    // research.cpp
    Result<Research> research(Text key);
    Result<Research> research_for(Text key, OptionalId project);
    Result<std::vector<Tracked>> tracked();
    Result<std::vector<Tracked>> project_homes(Id project);
    Result<Research> project_notes(Id project);
    Result<> touch(Text key, Seconds now);

    // tags_and_links.cpp
    Result<Research> add_tag(Text key, Text tag, Seconds now);
    Result<Research> remove_tag(Text key, Text tag, Seconds now);
    Result<Research> add_link_in(Text key, OptionalId thread, Text url, const OptionalText& label,
                                 Seconds now);
    Result<Research> delete_link(Id id, Seconds now);

    // projects.cpp
    Result<std::vector<Project>> projects();
    Result<Project> project(Id id);
    Result<Project> create_project(Text name, Side side, Seconds now);
    Result<Project> update_project(Id id, Text name, Side side, Seconds now);
    Result<> delete_project(Id id);
    Result<> touch_project(Id id, Seconds now);

    // memberships.cpp
    Result<std::vector<Membership>> memberships(Text key);
    Result<> add_home(Id project, Text key, std::optional<Stage> stage, Seconds now);
    Result<std::string> add_typed_home(Id project, Listing listing, Seconds now);
    Result<> remove_home(Id project, Text key, Seconds now);
    Result<Research> set_stage_in(Id project, Text key, std::optional<Stage> stage, Seconds now);
    Result<Research> set_role_in(Id project, Text key, Role role, Seconds now);
    Result<Research> set_stage(Text key, std::optional<Stage> stage, Seconds now);
    Result<Research> set_role(Text key, Role role, Seconds now);
    Result<Id> sole_project(std::optional<Text> key);
    Result<Id> home_project(Text key, Seconds now);

    // threads.cpp
    Result<std::vector<Thread>> threads(Text key);
    Result<Thread> thread(Id id);
    Result<OptionalId> check_thread(Text key, OptionalId thread);
    Result<Thread> create_thread(Text key, OptionalId project, Text name, Text kind, Seconds now);
    Result<Thread> rename_thread(Id id, Text name, Seconds now);
    Result<> delete_thread(Id id, Seconds now);
    Result<Thread> mark_thread_seen(Id id, Seconds now);
    Result<Id> research_thread(Text key, Seconds now);

    // posts.cpp
    Result<Note> note(Id id);
    Result<Note> add_post(Text key, OptionalId thread, Text body, Text author, Seconds now);
    Result<Note> add_post_allowing_empty(Text key, OptionalId thread, Text body, Text author, Seconds now);
    Result<Research> delete_note(Id id, Seconds now);
    Result<> credit_to_post(Text key, Id thread, Text author, Seconds since, Id note);

    // findings.cpp
    Result<std::vector<Finding>> findings(Text key);
    Result<Finding> finding(Id id);
    Result<Finding> record_finding(Text key, const NewFinding& finding, Text author, Seconds now);
    Result<Finding> update_finding(Id id, const FindingChanges& changes, Text by, Seconds now);
    Result<Finding> dismiss_finding(Id id, bool dismissed, Seconds now);
    Result<> set_finding_origin(Id id, const Origin& origin);

    // questions.cpp
    Result<std::vector<Question>> questions(Text key);
    Result<Question> question(Id id);
    Result<Question> add_item(Text key, Text kind, Text text, const OptionalText& who, Text author,
                              Seconds now);
    Result<Question> add_question(Text key, Text text, const OptionalText& who, Text author, Seconds now);
    Result<Question> add_todo(Text key, Text text, const OptionalText& who, Text author, Seconds now);
    Result<Question> answer_question(Id id, Text answer, const OptionalText& source, Text by, Seconds now);
    Result<Question> set_question_status(Id id, Text status, Seconds now);
    Result<> set_question_origin(Id id, const Origin& origin, OptionalId project);

    // runs.cpp
    Result<std::vector<Run>> runs(Text key);
    Result<Id> start_run(Text key, const RunStart& start, Seconds now);
    Result<> finish_run(Id id, const RunEnd& end, Seconds now);
    Result<> close_interrupted_runs();

    // attachments.cpp
    Result<Attachment> attachment(Id id);
    Result<Research> attach_file(const Paths& paths, Text key, const Origin& origin, const fs::path& file,
                                 Seconds now);
    Result<Research> attach_file(const Paths& paths, Text key, const Origin& origin, files::Incoming file,
                                 Seconds now);
    Result<Attachment> attach_bytes(const Paths& paths, Text key, const Origin& origin, Text name, Text bytes,
                                    Seconds now);
    Result<Note> add_post_with_files(const Paths& paths, Text key, OptionalId thread, Text body,
                                     const std::vector<fs::path>& files, Text author, Seconds now);
    Result<Note> add_post_with_files(const Paths& paths, Text key, OptionalId thread, Text body,
                                     std::vector<files::Incoming> files, Text author, Seconds now);
    Result<Research> remove_file(const Paths& paths, Id id, Seconds now);
    // Clears away what attaches that were cut short left: copies never placed, folders whose row never came,
    // and the pieces of copies that earlier versions made in place.
    Result<> clear_left_files(const Paths& paths);

    // markdown.cpp
    using SourceName = std::function<std::string(const std::string&)>;
    Result<std::string> export_markdown_with(Text key, const MarkdownView& view,
                                             const SourceName& source_name = std::identity());
    Result<std::string> export_summary(Text key, OptionalId project, const SourceName& source_name);
    Result<std::string> export_topic(Id id);
    Result<std::string> thread_markdown(Id id);
    Result<std::string> project_brief(Id project, Reports reports);

private:
    explicit Db(Sql sql) : sql_(std::move(sql)) {}

    Result<std::string> owner(Text table, Id id);
    Result<Research> read_research(Text key, OptionalId project);
    Result<std::vector<Tracked>> read_tracked(const std::vector<std::string>& keys, OptionalId project);
    Result<Side> project_side(Id id);
    Result<> set_origin(Text table, Id id, const Origin& origin);
    Result<> remove_thread(Id id);
    Result<Attachment> add_file(const Paths& paths, Attachment file, files::Incoming& bytes);
    Result<Attachment> add_copy(const Paths& paths, Text key, const Origin& origin, files::Incoming& file,
                                Seconds now);

    Sql sql_;
};

} // namespace vesk_core
