// The addresses that an agent may send the research browser to.
#pragma once

#include "support/result.hpp"

namespace vesk_core::browse {

// Judges by the scheme alone.
Result<> check_url(std::string_view url);

// The address without the white space around it, if it passes `check_url` and can be parsed.
Result<std::string> parse_url(std::string_view url);

// Whether two addresses name the same page, as a browser writes them: the case of the scheme and host, a
// default port, an empty path and a place in the page make no difference.
bool same_page(std::string_view one, std::string_view other);

} // namespace vesk_core::browse
