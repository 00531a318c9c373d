#include "harness/expect.hpp"
#include "model/wording.hpp"

namespace vesk_core::research {
namespace {

TEST(Wording, ValuesNumbersDatesAndSizes) {
    const std::pair<std::string, const char*> cases[] = {
        {text(SortedJson{{"lot_size", {5000, "a_b"}}, {"year_built", nullptr}}),
         "lot size: 5000, a b; year built: null"},
        {dollars(0), "$0"},
        {grouped(1'000'050), "1,000,050"},
        {date(86399), "1970-01-01"},
        {date(-1), "1969-12-31"},
        {date(951782400), "2000-02-29"},
        {files::size_text(1023), "1023 bytes"},
        {files::size_text(1025), "2 KB"},
        {files::size_text(1048575), "1024 KB"},
        {files::size_text(1572864), "1.5 MB"},
    };
    for (const auto& [written, expected] : cases)
        EXPECT_EQ(written, expected);
}

TEST(Wording, AReportsSummaryEndsAtTheHeadingAfterItsTitle) {
    EXPECT_EQ(report_summary("# Title\n\nText\n\n## More\nDetail"), "# Title\n\nText");
    EXPECT_EQ(report_summary("# Title\n## Summary\nText\n## More"), "# Title\n## Summary\nText");
    EXPECT_EQ(report_summary("# Title"), "# Title");
    EXPECT_EQ(report_summary("No heading \n"), "No heading \n");
}

} // namespace
} // namespace vesk_core::research
