// The tool server: how soon it answers an agent, and that the other homes do not slow down the one it serves.
#include "harness/temp_dir.hpp"
#include "mcp/server.hpp"
#include "measure.hpp"
#include "model/research.hpp"
#include "support/process.hpp"

using namespace vesk_core;
using bench::must;

namespace {

constexpr std::string_view first_home = "addr:1 ALDER ST||98028";

// Each home with some of everything that `get_home` reads.
void fill(const Paths& paths, int homes) {
    auto db = must(Db::open(paths.database()));
    must(db.sql().script("PRAGMA synchronous = OFF"));
    auto project = must(db.create_project("Move", Side::buying, 1)).id;
    for (int number = 1; number <= homes; ++number) {
        auto address = fmt::format("{} Alder St", number);
        auto key = must(db.observe_one("mls", {.id = address, .address = address, .zip = "98028"}, 1)).key;
        must(db.add_home(project, key, Stage::watching, 1));
        for (auto text : {"Roof", "Septic", "Well"}) {
            must(db.add_post(key, std::nullopt, text, the_user, 1));
            must(db.add_question(key, text, std::nullopt, the_user, 1));
            must(db.record_finding(key, {"other", "low", text}, the_user, 1));
            must(db.add_link_in(key, std::nullopt, fmt::format("http://county/{}", text), std::nullopt, 1));
        }
    }
}

double time_calls(const Paths& paths, std::string_view tool, const Json& arguments) {
    mcp::Server server{
        .db = must(Db::open(paths.database())), .paths = paths, .listing = std::string(first_home)};
    // The disk would drown out what is measured.
    must(server.db.sql().script("PRAGMA synchronous = OFF"));
    return bench::best_of(200,
                          [&] { return bench::milliseconds([&] { must(server.call(tool, arguments)); }); });
}

// From the start until the first line of output, or until the end for a program that prints none.
double time_to_reply(const Command& command) {
    return bench::milliseconds([&] {
        auto child = must(Child::start(command));
        must(child.input.write("{\"id\":1,\"method\":\"initialize\"}\n"));
        must(LineReader(child.output).next());
    });
}

// `head`, made to load every library that the program does.
Command only_libraries_of(const std::string& program) {
    auto listed = must(run_command({.program = "objdump", .args = {"-p", program}}, {})).output;
    std::vector<std::string_view> libraries;
    for (auto line : split_lines(listed))
        if (auto words = split_words(line); words.size() == 2 && words[0] == "NEEDED")
            libraries.push_back(words[1]);
    return {.program = "head", .args = {"-1"}, .env = {{"LD_PRELOAD", join(libraries, ":")}}};
}

void measure_start(const Paths& paths) {
    auto program = environment_variable("VESK_APP").value();
    Command server{program, {"mcp", "--listing", std::string(first_home)}, {{"VESK_HOME", paths.data}}};
    auto floor = only_libraries_of(program);
    bench::report("tool server: start to the initialize reply, against loading its libraries",
                  bench::best_of(30, [&] { return time_to_reply(server); }),
                  bench::best_of(30, [&] { return time_to_reply(floor); }), 1.3);
}

} // namespace

int main() {
    TempDir folder;
    Paths few{folder / "few", folder / "few"};
    Paths many{folder / "many", folder / "many"};
    fill(few, 10);
    fill(many, 1000);

    measure_start(many);
    const std::pair<std::string_view, Json> calls[] = {
        {"get_home", Json::object()},
        {"add_question", {{"text", "Is there a sump pump?"}}},
        {"record_finding", {{"topic", "hoa"}, {"severity", "low"}, {"summary", "Dues"}}},
    };
    for (const auto& [tool, arguments] : calls)
        bench::report(fmt::format("tool server: {} among 1,000 homes, against 10", tool),
                      time_calls(many, tool, arguments), time_calls(few, tool, arguments), 1.5);
}
