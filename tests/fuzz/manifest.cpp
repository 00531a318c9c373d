// The update server's manifest, with its version and its signature.
#include "fuzz/fuzzer.hpp"
#include "shell/minisign.hpp"
#include "shell/semantic_version.hpp"
#include "shell/updater.hpp"

void vesk_core::fuzz(std::string_view input) {
    // A key of zeros, in the form that minisign writes.
    constexpr auto key = "dW50cnVzdGVkIGNvbW1lbnQ6IHgKUldRQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUF"
                         "BQUFBQUFBQUFBQUFBQUEK";
    auto update = from_json_text<shell::Update>(input);
    if (!update)
        return;
    if (auto version = shell::SemanticVersion::parse(update->version); version && *version < *version)
        std::abort();
    if (shell::verify_signature("package", update->signature, key))
        std::abort();
}
