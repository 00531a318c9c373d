// Makes one export, backup or import, or attaches a file to the home "home", in a process of its own, which a
// test can then have killed:
//
//     transfer_worker CONFIG DATA NOW (export FILE | backup FOLDER | import FILE | attach FILE)
#include "model/research.hpp"
#include "transfer/backup.hpp"
#include "transfer/import.hpp"

using namespace vesk_core;

namespace {

Result<> work(const Paths& paths, Seconds now, std::string_view job, const fs::path& path) {
    Guarded<Db> db(TRY(Db::open(paths.database())));
    if (job == "export")
        TRY(transfer::export_all(db, paths, path, transfer::Configuration::included, now));
    else if (job == "backup")
        TRY(backup::run(db, paths, {.folder = path, .computer = "laptop", .keep = 1}, now));
    else if (job == "attach")
        TRY(db.lock()->attach_file(paths, "home", {}, path, now));
    else
        TRY(transfer::import_all(db, paths, path, now));
    return {};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6)
        return 2;
    auto done = work({argv[1], argv[2]}, parse_integer(argv[3]).value_or(0), argv[4], argv[5]);
    if (!done)
        warn("{}", done.error());
    return done ? 0 : 1;
}
