// The addresses that an agent may send the research browser to.
#pragma once

#include "support/result.hpp"

namespace vesk_core::browse {

// Judges by the scheme alone.
Result<> check_url(std::string_view url);

// The address without the white space around it, if it passes `check_url` and can be parsed.
Result<std::string> parse_url(std::string_view url);

} // namespace vesk_core::browse
