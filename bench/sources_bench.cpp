// Sources are asked side by side: four slow ones take hardly longer than one.
#include "harness/temp_dir.hpp"
#include "measure.hpp"
#include "sources/search.hpp"
#include "sources/sources_file.hpp"

using namespace vesk_core;

namespace {

// Each source is a shell that sleeps for a second and then prints one listing, so nearly all of
// its time is waiting.
sources::SourceList slow_sources(int count, const fs::path& folder) {
    Json entries;
    for (int number = 0; number < count; ++number)
        entries.push_back({{"id", std::to_string(number)},
                           {"backend", "command"},
                           {"command", "sh"},
                           {"args", {"-c", R"(sleep 1; echo '[{"id": "1", "price": 400000}]')"}}});
    auto file = bench::must(sources::SourcesFile::parse(to_json_text(Json{{"sources", entries}})));
    return sources::build_with(file, folder);
}

// The database and the sources are set up once, outside the clock, and shared by the three rounds.
double time_search(int source_count) {
    TempDir folder;
    Guarded<Db> db(bench::must(Db::open(folder / "vesk.sqlite3")));
    auto sources = slow_sources(source_count, folder.path());
    // A source that fails ends the benchmark, since one that gave up early would pass for a fast
    // one.
    search::Listener listener{
        .on_source =
            [](const auto& outcome) { bench::must(outcome.error ? Failure(*outcome.error) : Result<>()); },
        .on_done = [] {},
    };
    return bench::best_of(3, [&] {
        return bench::milliseconds([&] { bench::must(search::run(db, sources, {}, listener, {})); });
    });
}

} // namespace

int main() {
    // Asked one after another, four sources would take about four seconds, a ratio near 4.
    bench::report("search: four one-second sources, against one", time_search(4), time_search(1), 1.2);
}
