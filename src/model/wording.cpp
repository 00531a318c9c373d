/*
 * Words values for people: JSON as plain phrases, money, dates, sizes and the opening of a report.
 * The JSON wording calls itself for nested values, and dollars builds on the digit grouping.
 */
#include "model/wording.hpp"

#include <chrono>

namespace vesk_core {

std::string research::spaced(std::string_view word) {
    return replace_all(word, "_", " ");
}

std::string research::text(const SortedJson& value) {
    if (value.is_string())
        return spaced(text_of(value));
    if (!value.is_structured())
        return to_json_text(value);
    std::vector<std::string> items;
    // Array items stand alone, joined by commas; object members carry their names, as in "roof:
    // new; year built: 1990".
    for (const auto& [name, item] : value.items())
        items.push_back(value.is_array() ? text(item) : fmt::format("{}: {}", spaced(name), text(item)));
    return join(items, value.is_array() ? ", " : "; ");
}

std::string research::grouped(std::uint64_t number) {
    // The padding keeps inner zeros: 1005 splits into 1 and 5 and gives "1,005".
    return number < 1000 ? std::to_string(number)
                         : fmt::format("{},{:03}", grouped(number / 1000), number % 1000);
}

std::string research::dollars(std::uint64_t amount) {
    return fmt::format("${}", grouped(amount));
}

std::string research::date(Seconds time) {
    using namespace std::chrono;
    // An imported time can be anything; the calendar ends some thirty thousand years out.
    constexpr Seconds farthest = 900'000'000'000;
    // Rounds down to the day in UTC, also before 1970: -1 falls on 1969-12-31.
    year_month_day day(floor<days>(sys_seconds(seconds(std::clamp(time, -farthest, farthest)))));
    return fmt::format("{:04}-{:02}-{:02}", int(day.year()), unsigned(day.month()), unsigned(day.day()));
}

std::string_view research::report_summary(std::string_view report) {
    // Without a line feed the search starts over from the beginning, and finds nothing.
    auto start = trim_start(report).starts_with('#') ? report.find('\n') + 1 : 0;
    // Skipping an opening heading keeps it in the summary: "# A\ntext\n\n## B" gives "# A\ntext".
    auto heading = report.find("\n#", start);
    return heading == std::string_view::npos ? report : trim_end(report.substr(0, heading));
}

std::string files::size_text(std::uint64_t bytes) {
    constexpr std::uint64_t kilobyte = 1024, megabyte = 1024 * 1024;
    if (bytes < kilobyte)
        return fmt::format("{} bytes", bytes);
    // Rounds up, so 1025 bytes read "2 KB", and the last byte below a megabyte gives "1024 KB".
    if (bytes < megabyte)
        return fmt::format("{} KB", (bytes + kilobyte - 1) / kilobyte);
    return fmt::format("{:.1f} MB", static_cast<double>(bytes) / megabyte);
}

} // namespace vesk_core
