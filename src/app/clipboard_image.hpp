// The picture on the clipboard, which WebKit leaves out of the page's paste events.
#pragma once

#include "app/core.hpp"

#include <stop_token>

namespace vesk_app_lib {

struct ClipboardImage {
    std::string bytes;
    std::string_view extension;
};

// Asks wl-paste, then the toolkit, then xclip. One that is missing, slow or failing is passed over.
Result<std::optional<ClipboardImage>> clipboard_image(const std::stop_token& stop);

} // namespace vesk_app_lib
