// The toolkit's view of the desktop's clipboard.
#pragma once

#include "support/result.hpp"

#include <stop_token>

namespace vesk_core::shell {

// The clipboard's picture as a PNG; none when it holds no picture.
Result<std::optional<std::string>> clipboard_png(const std::stop_token& stop);

} // namespace vesk_core::shell
