// The research record: everything that the user and the agents gathered about one home.
#pragma once

#include "model/finding.hpp"
#include "model/project.hpp"

namespace vesk_core {

// The author of what the user writes, and the source of the homes they type in.
inline constexpr std::string_view the_user = "you";

// A topic, which holds posts.
struct Thread {
    Id id = 0;
    std::string key;
    std::string name;
    std::string kind; // research, notes, general, or the template it was started from
    Seconds created_at = 0;
    Seconds updated_at = 0;       // of the last post
    Seconds seen_at = 0;          // when the user last opened it
    std::optional<Id> project_id; // none when all of the home's projects share it

    VESK_RECORD(Thread, id, key, name, kind, created_at, updated_at, seen_at, project_id)
};

// A post.
struct Note {
    Id id = 0;
    std::string body;
    std::string author;
    Seconds created_at = 0;
    std::optional<Id> thread_id;

    VESK_RECORD(Note, id, body, author, created_at, thread_id)
};

// The topic and the post that something is raised in or attached to.
struct Origin {
    std::optional<Id> thread;
    std::optional<Id> note;
};

struct Link {
    Id id = 0;
    std::string url;
    OptionalText label;
    Seconds created_at = 0;
    std::optional<Id> thread_id;

    VESK_RECORD(Link, id, url, label, created_at, thread_id)
};

// An attached file; its bytes are at Paths::attachment.
struct Attachment {
    Id id = 0;
    std::string key;
    std::string name;
    std::uint64_t size = 0;
    Seconds created_at = 0;
    std::optional<Id> thread_id;
    std::optional<Id> note_id;

    VESK_RECORD(Attachment, id, key, name, size, created_at, thread_id, note_id)
};

// Something to find out, or to get done.
struct Question {
    Id id = 0;
    std::string key;
    std::string kind; // question or todo
    std::string text;
    OptionalText who;   // could answer it, or is doing it
    std::string status; // open, answered (questions), done (to-dos) or dropped
    OptionalText answer;
    OptionalText source;
    std::string author;
    OptionalText answered_by;
    Seconds created_at = 0;
    Seconds updated_at = 0;
    std::optional<Id> thread_id;
    std::optional<Id> note_id;
    std::optional<Id> project_id; // none when it is about the house, for every project

    VESK_RECORD(Question, id, key, kind, text, who, status, answer, source, author, answered_by, created_at,
                updated_at, thread_id, note_id, project_id)

    bool is_todo() const { return kind == "todo"; }
    bool is_open() const { return status == "open"; }
};

enum class RunKind { research, follow_up, question, reply };

constexpr auto words(RunKind) {
    return word_list("research", "follow_up", "question", "reply");
}

// One run of an agent on a home.
struct Run {
    Id id = 0;
    std::string agent;
    RunKind kind = RunKind::research;
    OptionalText ask;
    std::optional<Id> question_id;
    Seconds started_at = 0;
    std::optional<Seconds> finished_at;
    OptionalText outcome; // done, stopped, failed or interrupted; none while it is going
    OptionalText error;
    std::optional<Id> note_id; // its report
    std::int64_t links_added = 0;
    std::int64_t files_added = 0;
    std::optional<Id> thread_id;

    VESK_RECORD(Run, id, agent, kind, ask, question_id, started_at, finished_at, outcome, error, note_id,
                links_added, files_added, thread_id)
};

struct RunStart {
    std::string agent;
    RunKind kind = RunKind::research;
    OptionalText ask;
    std::optional<Id> question;
    std::optional<Id> thread;
};

struct RunEnd {
    std::string outcome;
    OptionalText error;
    std::optional<Id> note_id;
    std::int64_t links_added = 0;
    std::int64_t files_added = 0;
};

// Lists come oldest first, but for the memberships, where the one changed last leads.
struct Research {
    std::string key;
    Role role = Role::buying;
    std::optional<Stage> stage;
    std::vector<Membership> projects;
    std::vector<std::string> tags;
    std::vector<Thread> threads;
    std::vector<Note> notes;
    std::vector<Link> links;
    std::vector<Attachment> files;
    std::vector<Finding> findings;
    std::vector<Question> questions;
    std::vector<Run> runs;
    Seconds updated_at = 0;

    VESK_RECORD(Research, key, role, stage, projects, tags, threads, notes, links, files, findings, questions,
                runs, updated_at)

    // Null for no id, and for a topic that this record does not hold.
    const Thread* find_thread(std::optional<Id> id) const;
    std::vector<Note> posts_in(Id thread) const;
};

// A home that the user keeps track of.
struct Tracked {
    std::string key;
    std::optional<Seconds> first_seen;
    Research research;
    std::vector<Snapshot> snapshots; // newest first

    VESK_RECORD(Tracked, key, first_seen, research, snapshots)
};

// Compiled once, in research.cpp.
extern template void detail::write_record(std::string&, const Research&);

} // namespace vesk_core
