// The version of the core library, which it gives to agents and writes into bundles. The application has a
// version of its own.
#pragma once

namespace vesk_core {

inline constexpr const char* core_version = "0.0.1";

} // namespace vesk_core
