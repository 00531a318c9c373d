/*
 * Builds the data that transfer tests work on and turns a computer's state into sorted lines of
 * text that can be compared. fill writes linked rows and files under one name; export_all and
 * import_from move them between computers. Since an import may give rows new ids, records replaces
 * each known id column with text from the row it points to, and content adds a line for each file
 * with its size and hash. Two computers hold the same data when their lines are equal.
 */
#include "transfer/computer.hpp"

#include "support/process.hpp"

#include <random>

namespace vesk_core {
namespace {

// SQL for what a column of the row `r` means, whatever the ids are.
std::string meaning_of(const std::string& column) {
    // An id of its own says nothing on another computer, so it becomes NULL. A key such as
    // project:2 becomes the project's name, while ifnull leaves the keys of homes as they are.
    // Threads need their time as well, because add_research calls each of them Roof.
    static const std::map<std::string, std::string> meanings = {
        {"id", "NULL"},
        {"key", "ifnull((SELECT name FROM projects WHERE r.key = 'project:' || id), r.key)"},
        {"project_id", "(SELECT name FROM projects WHERE id = r.project_id)"},
        {"thread_id", "(SELECT name || created_at FROM threads WHERE id = r.thread_id)"},
        {"note_id", "(SELECT body FROM notes WHERE id = r.note_id)"},
        {"question_id", "(SELECT text FROM questions WHERE id = r.question_id)"},
        {"finding_id", "(SELECT summary FROM findings WHERE id = r.finding_id)"},
        {"search_id", "(SELECT name FROM saved_searches WHERE id = r.search_id)"},
    };
    auto found = meanings.find(column);
    // quote turns NULL into the word NULL. Without it, one NULL column would make the whole joined
    // line NULL, as || does in SQL.
    return fmt::format("quote({})", found == meanings.end() ? "r." + column : found->second);
}

// The hash keeps lines short when a comparison fails. std::hash promises equal results just within
// one run of a program, so these lines must not be stored and compared later.
std::string file_line(std::string_view name, const fs::path& file) {
    auto bytes = must(read_file(file));
    return fmt::format("{}: {} bytes, {:x}", name, bytes.size(), std::hash<std::string>()(bytes));
}

// Puts now into the texts, the link and the attachment's bytes, so that two calls with different
// times give rows that can be told apart. The topic and the post come first because the later
// records refer to their ids. Changes are dated after the creation, up to now + 2.
void add_research(Db& db, const Paths& paths, const std::string& key, Id project, Seconds now) {
    auto topic = must(db.create_thread(key, project, "Roof", "general", now)).id;
    auto post = must(db.add_post(key, topic, fmt::format("Seen at {}", now), "you", now)).id;
    must(db.add_tag(key, "quiet", now));
    must(db.add_link_in(key, topic, fmt::format("https://example.com/{}", now), "Permit", now));
    must(db.attach_bytes(paths, key, {topic, post}, "plan.pdf", noise(9000, now), now));

    auto finding =
        must(db.record_finding(key, {"permits", "low", fmt::format("Open permit {}", now)}, "claude", now));
    must(db.set_finding_origin(finding.id, {topic, post}));
    must(db.update_finding(finding.id, {.severity = "high", .details = "Since 2019"}, "you", now + 1));

    auto question = must(db.add_question(key, fmt::format("Why {}?", now), "the seller", "you", now));
    must(db.set_question_origin(question.id, {topic, post}, project));
    must(db.answer_question(question.id, "Hail", "a call", "claude", now + 1));
    auto run = must(db.start_run(key, {"claude", RunKind::question, "Ask", question.id, topic}, now));
    must(db.finish_run(run, {"done", "none", post, 1, 2}, now + 2));
}

} // namespace

void Computer::fill(const std::string& name, Seconds now) {
    // Held to the end of the function, so the steps below go through live and not through run or
    // query, which take the lock themselves.
    auto live = db.lock();
    auto project = must(live->create_project(name, Side::both, now)).id;
    Listing listing{.id = name, .address = "1 " + name + " St", .zip = "55001", .price = 400'000};
    auto key = must(live->observe_one("site", listing, now)).key;
    must(live->add_home(project, key, Stage::toured, now));
    add_research(*live, paths, key, project, now);
    // The same records under the project's own key, ten seconds on, which keeps them clear of the
    // times used for the home.
    add_research(*live, paths, projects::notes_key(project), project, now + 10);

    auto search = must(live->save_search(name, {.zip = "55001"}, project, now));
    must(live->sql().run("INSERT INTO watch_rows VALUES (?1, 'current', 'site', ?2, 1, 'active')", search,
                         key));
    must(live->sql().run("INSERT INTO watch_gone VALUES (?1, ?2, 'site', 2, 'sold', 3)", search, key));

    // The seed is the length of the file's name: for Oak they are 7, 6, 11 and 8, so the four
    // contents differ. The name in front separates them from those of another project whose name
    // is as long.
    for (const auto& file : {paths.photos_dir() / (name + ".jpg"), paths.playbooks_dir() / (name + ".md"),
                             paths.research_dir(key) / "sub/deep/model.blend",
                             paths.research_dir(projects::notes_key(project)) / "notes.md"})
        must(write_file(file, name + noise(5000, file.filename().native().size())));
}

Attachment Computer::attach(std::string_view key, std::string_view name, std::string_view bytes,
                            Seconds now) {
    return must(db.lock()->attach_bytes(paths, key, {}, name, bytes, now));
}

void Computer::run(const std::string& statements) {
    must(db.lock()->sql().script(statements));
}

Lines Computer::query(const std::string& statement) {
    return must(db.lock()->sql().all<std::string>(statement));
}

fs::path Computer::export_all() {
    // The bundle lies beside the config and data folders, so content does not list it. Each call
    // uses this same path.
    return must(
               transfer::export_all(db, paths, folder / "out.vesk", transfer::Configuration::included, today))
        .path;
}

transfer::Added Computer::import_from(const fs::path& bundle) {
    return must(transfer::import_all(db, paths, bundle, today)).added.value();
}

Lines Computer::records() {
    Lines lines;
    // Tables and columns are read from the database itself, so a new table is compared without a
    // change here. A new column that holds an id needs an entry in meaning_of, or equal data would
    // compare as different.
    for (const auto& table : query("SELECT name FROM sqlite_master WHERE type = 'table'")) {
        auto columns = query(fmt::format("SELECT name FROM pragma_table_info('{}')", table));
        std::ranges::transform(columns, columns.begin(), meaning_of);
        // A table projects with just the columns id and name would give the line: projects NULL
        // 'Oak'.
        for (auto& row :
             query(fmt::format("SELECT '{0} ' || {1} FROM {0} r", table, join(columns, " || ' ' || "))))
            lines.push_back(std::move(row));
    }
    // Rows come in an order that may depend on their ids, so they are sorted before any
    // comparison.
    std::ranges::sort(lines);
    return lines;
}

Lines Computer::content() {
    auto lines = records();
    // Attachments are found through their rows and named without the id in their path. A row whose
    // file is gone fails in must.
    for (const auto& file : must(db.lock()->sql().all<Attachment>("SELECT * FROM files")))
        lines.push_back(
            file_line(fmt::format("{} of {}", file.name, file.created_at), paths.attachment(file)));
    auto all_projects = must(db.lock()->projects());
    for (const auto& area : {paths.config, paths.photos_dir(), paths.research_root()}) {
        for (const auto& file : files_below(area)) {
            auto name = file;
            // Research folders carry the project's id, so project_2/ becomes Oak/. The slash keeps
            // project_1 from matching inside project_12.
            for (const auto& project : all_projects)
                name = replace_all(name, fmt::format("project_{}/", project.id), project.name + '/');
            lines.push_back(file_line(name, area / file));
        }
    }
    std::ranges::sort(lines);
    return lines;
}

std::string noise(std::size_t size, unsigned seed) {
    // The standard fixes this generator's sequence, so a seed gives the same bytes everywhere.
    // Seeds 0 and 1 give equal bytes, as the engine replaces a state of 0 with 1.
    std::string bytes(size, 0);
    std::ranges::generate(bytes, std::minstd_rand(seed));
    return bytes;
}

Lines files_below(const fs::path& folder) {
    Lines names;
    // A missing folder gives an empty list, and empty folders leave no trace. The iterator's order
    // is unspecified, hence the sort.
    if (is_folder(folder))
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                names.push_back(entry.path().lexically_relative(folder));
    std::ranges::sort(names);
    return names;
}

std::string sqlite3_tool(const fs::path& file, const std::string& statements) {
    // -bail stops at the first error, and the empty init file keeps the user's own sqlite3
    // settings out of the output.
    auto finished =
        must(run_command({"sqlite3", {"-bail", "-init", "/dev/null", file}}, {}, {.input = statements}));
    EXPECT_TRUE(finished.status.success()) << finished.errors;
    return finished.output;
}

} // namespace vesk_core
