/*
 * Decides whether a file is a bundle that this version can read, and summarises its contents. A
 * path is first checked to be a regular file and opened read-only; from there both ways of
 * inspecting share the same steps. The structure is checked before the format number, and the
 * format before anything is counted.
 */
#include "transfer/bundle.hpp"

#include "model/wording.hpp"
#include "support/glib.hpp"

#include <sys/stat.h>

namespace vesk_core::transfer {
namespace {

Failure not_an_export(const fs::path& path) {
    return fail("{} isn't a Vesk export", path.native());
}

// As immutable, so that SQLite puts no file of its own beside it.
Result<Sql> open_untouched(const fs::path& path) {
    // In a file URI a "?" would begin the parameters and a "%" an escape, so a path holding either
    // would open another file or lose the immutable flag.
    auto escaped = take_string(g_uri_escape_string(path.c_str(), nullptr, false));
    auto sql = Sql::open(fmt::format("file:{}?immutable=1", escaped), Sql::Access::read_only);
    if (!sql)
        return fail("{}: {}", path.native(), sqlite_description(sql.error()));
    return sql;
}

// Triggers, views and virtual tables are code, which an import would run.
bool holds_only_tables(Sql& sql) {
    // Views and triggers are caught by their type. A virtual table has the type 'table' too, but
    // owns no page in the file, so its rootpage is 0.
    auto others = sql.one<std::int64_t>(
        "SELECT COUNT(*) FROM sqlite_master WHERE type NOT IN ('table', 'index') OR rootpage = 0");
    return others && *others == 0;
}

// SQLite would read the missing end of the last page as zeros.
bool ends_with_whole_page(Sql& sql, std::uint64_t size) {
    auto page_size = sql.one<std::int64_t>("PRAGMA page_size");
    // With pages of 4096 bytes, 8192 passes, while 10000 leaves a remainder of 1808 and is
    // refused.
    return page_size && *page_size > 0 && size % static_cast<std::uint64_t>(*page_size) == 0;
}

// Every version writes the values as text; a value of another type is not one of ours, and reads as NULL.
Result<std::optional<std::int64_t>> meta_number(Sql& sql, std::string_view key, const fs::path& path) {
    // A failed query, as when there is no such table, means that the file is no bundle. A value
    // that is not text or not a number gives none instead, and the caller decides: without a
    // format the file is refused, without an export time 0 is used.
    auto value = sql.find<std::string>(
        "SELECT iif(typeof(value) = 'text', value, NULL) FROM bundle_meta WHERE key = ?1", key);
    if (!value)
        return not_an_export(path);
    return parse_integer(value->value_or(""));
}

Result<> check_format(Sql& sql, const fs::path& path, std::uint64_t size) {
    // Comes before the first query on the bundle's own tables, since a view by the name of one
    // would run its code when read.
    if (!holds_only_tables(sql) || !ends_with_whole_page(sql, size))
        return not_an_export(path);
    auto format = TRY(meta_number(sql, "format", path));
    if (!format)
        return not_an_export(path);
    if (*format > bundle_format)
        return fail("{} was exported by a newer version of Vesk; update this one first", path.native());
    return {};
}

// An older version may not have had the table.
std::int64_t count_rows(Sql& sql, std::string_view table) {
    // A table's name cannot be a bound parameter, so it goes into the statement itself. Pass only
    // fixed names.
    return sql.one<std::int64_t>(fmt::format("SELECT COUNT(*) FROM {}", table)).value_or(0);
}

// Sorts by the first folder of the name. "config/agents.json" is listed as "agents.json", but a
// playbook keeps its "playbooks/", which tells the two kinds apart in the one list.
void count_file(Summary& summary, const std::string& name) {
    constexpr std::string_view config = "config/";
    summary.photos += name.starts_with("photos/");
    summary.files += name.starts_with("files/");
    summary.working_files += name.starts_with("research/");
    if (name.starts_with(config))
        summary.config.push_back(name.substr(config.size()));
    else if (name.starts_with("playbooks/"))
        summary.config.push_back(name);
}

} // namespace

std::string default_file_name(Seconds now) {
    return fmt::format("vesk-{}.vesk", research::date(now));
}

std::array<CarriedFile, 2> config_files(const Paths& paths) {
    return {{{"config/sources.json", paths.sources_file()}, {"config/agents.json", paths.agents_file()}}};
}

Result<Summary> inspect(const fs::path& path) {
    struct stat file {};
    if (stat(path.c_str(), &file) != 0)
        return fail("{}: {}", path.native(), system_failure().value());
    if (!S_ISREG(file.st_mode))
        return not_an_export(path);
    auto sql = TRY(open_untouched(path));
    return inspect(sql, path, static_cast<std::uint64_t>(file.st_size));
}

Result<Summary> inspect(Sql& sql, const fs::path& path, std::uint64_t size) {
    // Must stay ahead of the counts: they turn a failed query into 0, and a foreign database could
    // pass for an empty bundle.
    TRY(check_format(sql, path, size));
    Summary summary{.path = lossy_utf8(path.native()), .bytes = size};
    for (const auto& name : TRY(sql.all<std::string>("SELECT path FROM bundle_files")))
        count_file(summary, name);
    summary.exported_at = TRY(meta_number(sql, "exported_at", path)).value_or(0);
    summary.tracked = count_rows(sql, "research");
    summary.notes = count_rows(sql, "notes");
    summary.saved_searches = count_rows(sql, "saved_searches");
    return summary;
}

} // namespace vesk_core::transfer
