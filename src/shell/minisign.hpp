// Checking signatures that the stock `minisign` tool made.
#pragma once

#include "support/result.hpp"

namespace vesk_core::shell {

// `signature` is the text of a .minisig file, `public_key` the base64 of a public-key file. Gives the
// signature's trusted comment, which is signed too.
Result<std::string> verify_signature(std::string_view bytes, std::string_view signature,
                                     std::string_view public_key);

} // namespace vesk_core::shell
