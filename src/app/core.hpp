// The application is written in the core library's terms throughout.
#pragma once

#include "support/result.hpp"

namespace vesk_app_lib {

using namespace vesk_core;

} // namespace vesk_app_lib
