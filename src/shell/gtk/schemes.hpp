// The URI schemes that serve the application's page and whatever else the application registers.
#pragma once

#include "shell/shell.hpp"

#include <webkit2/webkit2.h>

namespace vesk_core::shell {

inline constexpr std::string_view page_url = "app://localhost/index.html";

// They answer the main window only.
void register_schemes(WebKitWebContext* context, const Application& application);

} // namespace vesk_core::shell
