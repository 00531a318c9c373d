// Recording a large report and reading a large project, against the same work in bare SQLite calls.
#include "harness/temp_dir.hpp"
#include "measure.hpp"
#include "model/research.hpp"
#include "store/db.hpp"

using namespace vesk_core;
using bench::must;

namespace {

using BareStatement = Owned<sqlite3_stmt, sqlite3_finalize>;

// A statement that does not compile ends the benchmark here, so callers never hold a null one.
BareStatement bare(Db& db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.sql().handle(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        must(Result<>(db.sql().failure()));
    return BareStatement(statement);
}

// The number goes into the id, address, price and URL, so no two listings are the same.
std::vector<Listing> listings(int count) {
    std::vector<Listing> all;
    for (int number = 0; number < count; ++number)
        all.push_back({.id = std::to_string(number),
                       .address = fmt::format("{} North Elm Street", number),
                       .city = "Minneapolis",
                       .state = "MN",
                       .zip = "55401",
                       .title = "Bright corner house",
                       .price = 400'000 + number,
                       .beds = 3,
                       .baths = 2.5,
                       .sqft = 1800,
                       .year_built = 1962,
                       .property_type = "single_family",
                       .status = "for_sale",
                       .latitude = 44.9778,
                       .longitude = -93.265,
                       .url = fmt::format("https://listings.example/home/{}", number)});
    return all;
}

// Taking the report by value puts the copy before the clock starts; inside it the report is only
// moved. A new database for each call means that every listing is new to it.
double observe(std::vector<Listing> report) {
    TempDir folder;
    auto db = must(Db::open(folder / "vesk.sqlite3"));
    return bench::milliseconds([&] { must(db.observe("web", std::move(report), 1)); });
}

// Keys and JSON texts are made before the clock starts, which leaves preparing, binding, stepping
// and committing in the floor.
double observe_bare(const std::vector<Listing>& report) {
    TempDir folder;
    auto db = must(Db::open(folder / "vesk.sqlite3"));
    std::vector<std::array<std::string, 2>> rows;
    for (const auto& listing : report)
        rows.push_back({listing.key("web"), to_json_text(listing)});

    return bench::milliseconds([&] {
        // ?1 is the listing's key and ?2 its JSON text, the two columns of a row above. The other
        // values are constants.
        BareStatement writes[] = {
            bare(db, "INSERT INTO listings VALUES (?1, 1, 1)"),
            bare(db, "INSERT INTO snapshots VALUES (?1, 'web', ?2, 1)"),
            bare(db, "INSERT INTO observations VALUES (?1, 'web', 400000, 'for_sale', 1)")};
        // Without a transaction around them, the 30,000 inserts for 10,000 listings would each
        // commit alone, and the floor would mostly measure commits.
        must(db.sql().script("BEGIN"));
        for (const auto& row : rows)
            for (auto& write : writes) {
                // Parameters count from 1 and the row from 0. The snapshots insert binds two, the
                // others just the key. SQLITE_STATIC lets SQLite read the strings in place, which
                // holds because the rows outlive the statements.
                for (int index = 0; index < sqlite3_bind_parameter_count(write.get()); ++index)
                    sqlite3_bind_text(write.get(), index + 1, row[index].data(), int(row[index].size()),
                                      SQLITE_STATIC);
                sqlite3_step(write.get());
                // A statement must be reset before it can be bound again for the next row.
                sqlite3_reset(write.get());
            }
        must(db.sql().script("COMMIT"));
    });
}

// Gives each home 20 posts, 10 findings and 10 questions, so 1,000 homes make 20,000 posts and
// 10,000 of each of the others. One transaction spares a commit per record.
Id fill_project(Db& db, int homes) {
    auto transaction = must(db.sql().begin());
    auto project = must(db.create_project("Search", Side::buying, 1)).id;
    // The quotation marks and the newline have to be escaped in JSON, so writing the text out is
    // more than a plain copy.
    std::string post =
        "The roof was replaced in 2010, according to the permit. The \"new\" furnace is from 2004.\n";
    for (const auto& row : must(db.observe("web", listings(homes), 1))) {
        must(db.add_home(project, row.key, {}, 1));
        for (int number = 0; number < 20; ++number)
            must(db.add_post(row.key, {}, post + post, "you", number));
        for (int number = 0; number < 10; ++number) {
            auto text = fmt::format("Was the deck built with a permit? ({})", number);
            must(db.record_finding(row.key, {"permits", "medium", text, post, {"https://county.example"}},
                                   "Claude", number));
            must(db.add_question(row.key, text, "seller", "Claude", number));
        }
    }
    must(transaction.commit());
    return project;
}

// One scan per table, fetching every column.
double read_bare(Db& db) {
    // It reads whole tables with no filter by project, which is comparable because the database
    // holds only the project that was filled in.
    return bench::milliseconds([&] {
        for (auto table : {"project_homes", "research", "listings", "snapshots", "threads", "notes",
                           "findings", "questions"}) {
            // A table name cannot be a bound parameter, so each table needs a statement of its
            // own.
            auto select = bare(db, fmt::format("SELECT * FROM {}", table));
            // Text is fetched as text and everything else as an integer, to which SQLite converts
            // reals and nulls. The values are dropped.
            while (sqlite3_step(select.get()) == SQLITE_ROW)
                for (int column = 0; column < sqlite3_column_count(select.get()); ++column)
                    if (sqlite3_column_type(select.get(), column) == SQLITE_TEXT)
                        sqlite3_column_text(select.get(), column);
                    else
                        sqlite3_column_int64(select.get(), column);
        }
    });
}

struct ReadTimes {
    double as_json;
    double bare;
};

// Both readings use one database, filled once outside the clock. The best of nine rounds leaves
// out a slow first one with cold caches.
ReadTimes read_project(int homes) {
    TempDir folder;
    auto db = must(Db::open(folder / "vesk.sqlite3"));
    auto project = fill_project(db, homes);
    // Covers both gathering the project's homes and writing them as JSON text.
    auto as_json = [&] {
        return bench::milliseconds([&] { to_json_text(must(db.project_homes(project))); });
    };
    return {bench::best_of(9, as_json), bench::best_of(9, [&] { return read_bare(db); })};
}

} // namespace

int main() {
    auto report = listings(10'000);
    bench::report("Recording 10,000 listings / bare prepared statements",
                  bench::best_of(5, [&] { return observe(report); }),
                  bench::best_of(5, [&] { return observe_bare(report); }), 3);

    auto large = read_project(1000);
    bench::report("A project of 1,000 homes as JSON / bare SELECTs", large.as_json, large.bare, 5);
    // Ten times the homes should take about ten times as long, so 12 leaves a little room, while
    // quadratic growth would come near 100. The large reading is used again, not repeated.
    bench::report("A project of 1,000 homes / of 100", large.as_json, read_project(100).as_json, 12);
}
