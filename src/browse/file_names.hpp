// A safe file name for a download, out of what the agent, the server and the address suggest.
#pragma once

#include "support/text.hpp"

namespace vesk_core::browse {

// One path component of at most 120 characters; empty when nothing usable is left.
std::string clean_name(std::string_view name);

// The name that a Content-Disposition header gives.
OptionalText disposition_name(std::string_view disposition);

// Whatever is not a whole escape stays as it is.
std::string percent_decode(std::string_view text);

// Adds the extension of a lower-case content type to a name that has none.
std::string with_extension(std::string_view name, std::string_view content_type);

} // namespace vesk_core::browse
