# The version and the update settings that a program is built with (src/app/build_settings.hpp).

# By default a build gets no updates: the host never resolves, and the key's secret half was thrown away.
set(VESK_UPDATE_ENDPOINT "https://updates.vesk.invalid/latest.json" CACHE STRING "The update manifest's address")
set(VESK_UPDATE_PUBLIC_KEY
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMURBRDNGREEyRUIxQzFDClJXUWNIT3VpL2RQYUFhMFY1S2ZtMzc5dzZ5blVZcjJ0YlZ4a015Rkl5SE9SR3RQVm9jb1dwMEJYCg=="
    CACHE STRING "The base64 of the minisign public-key file that updates are checked against")

# vesk_build_settings(<target> <version> <endpoint> <public key>). A program that is given settings of its own
# is linked with those in place of the library's.
function(vesk_build_settings target version endpoint key)
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_build_settings.cpp)
    file(CONFIGURE OUTPUT ${source} @ONLY CONTENT [[
#include "app/build_settings.hpp"

const vesk_app_lib::BuildSettings vesk_app_lib::build_settings{"@version@", "@endpoint@", "@key@"};
]])
    target_sources(${target} PRIVATE ${source})
endfunction()
