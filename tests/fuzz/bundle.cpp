// A damaged bundle. Random bytes would never pass for an SQLite file, so the input is a list of changes to a
// good one: three bytes for the place, one for the new value.
#include "fuzz/fuzzer.hpp"
#include "harness/temp_dir.hpp"
#include "model/research.hpp"
#include "transfer/export.hpp"
#include "transfer/import.hpp"

namespace vesk_core {
namespace {

struct Home {
    TempDir folder;
    Paths paths{folder.path(), folder.path()};
    Guarded<Db> db{Db::open(paths.database()).take()};
};

Result<> fill(Db& db, const Paths& paths) {
    auto project = TRY(db.create_project("Search", Side::buying, 1)).id;
    auto key = TRY(db.add_typed_home(project, {.address = "12 Elm St", .zip = "55401", .price = 1}, 1));
    auto post = TRY(db.add_post(key, {}, "Hello", "you", 1));
    TRY(db.attach_bytes(paths, key, {post.thread_id, post.id}, "deed.pdf", "bytes", 1));
    TRY(db.add_link_in(key, post.thread_id, "https://a.example", {}, 1));
    TRY(db.add_question(key, "Why?", {}, "you", 1));
    TRY(db.update_finding(TRY(db.record_finding(key, {"hoa", "low", "Dues"}, "you", 1)).id, {"high"}, "you",
                          2));
    TRY(db.start_run(key, {.agent = "claude", .thread = post.thread_id}, 1));
    TRY(db.save_search("Near", {.zip = "55401"}, project, 1));
    return write_file(paths.research_dir(key) / "plan.json", "{}");
}

Result<std::string> good_bundle() {
    Home home;
    TRY(fill(*home.db.lock(), home.paths));
    TRY(transfer::export_all(home.db, home.paths, home.folder / "good.vesk",
                             transfer::Configuration::included, 1));
    return read_file(home.folder / "good.vesk");
}

// Most of a small database is empty space, where a change shows nothing.
std::vector<std::size_t> places_in_use(std::string_view bytes) {
    std::vector<std::size_t> places;
    for (std::size_t place = 1; place < bytes.size(); ++place)
        if (bytes[place] != 0 || bytes[place - 1] != 0)
            places.push_back(place);
    return places;
}

} // namespace

void fuzz(std::string_view input) {
    static const auto good = good_bundle().value();
    static const auto places = places_in_use(good);
    auto bytes = good;
    for (; input.size() >= 4; input.remove_prefix(4)) {
        auto byte = [&](int index) -> std::size_t { return static_cast<unsigned char>(input[index]); };
        bytes[places[(byte(0) << 16 | byte(1) << 8 | byte(2)) % places.size()]] = input[3];
    }

    Home home;
    ignore(transfer::import_all(home.db, home.paths, home.folder.write("damaged.vesk", bytes), 2));
    // Whether or not it was taken, the user's data must still be readable.
    auto db = home.db.lock();
    expect_valid_json(db->tracked().value());
    expect_valid_json(db->projects().value());
}

} // namespace vesk_core
