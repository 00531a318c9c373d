// What is decided when the program is built and cannot be changed afterwards. cmake/BuildSettings.cmake
// writes the definition.
#pragma once

namespace vesk_app_lib {

struct BuildSettings {
    const char* version;
    const char* update_endpoint;
    const char* update_public_key;
};

extern const BuildSettings build_settings;

} // namespace vesk_app_lib
