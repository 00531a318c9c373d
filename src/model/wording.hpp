// Values as people read them in documents, titles and file names.
#pragma once

#include "support/environment.hpp"
#include "support/json.hpp"

namespace vesk_core::research {

// Underscores become spaces: "under contract".
std::string spaced(std::string_view word);
// Any JSON value on one line, without quotes or brackets.
std::string text(const SortedJson& value);
// "1,234,567".
std::string grouped(std::uint64_t number);
// "$450,000".
std::string dollars(std::uint64_t amount);
// "2024-05-01", in UTC.
std::string date(Seconds time);
// The opening of a report, up to the first heading after its title.
std::string_view report_summary(std::string_view report);

} // namespace vesk_core::research

namespace vesk_core::files {

// "512 bytes", "2 KB" or "1.5 MB".
std::string size_text(std::uint64_t bytes);

} // namespace vesk_core::files
