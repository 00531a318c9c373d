// What the fuzzers share. Each defines `fuzz`, which must come back from any input; an error is a fine
// answer.
#pragma once

#include "fuzz/json_text.hpp"
#include "support/json.hpp"

#include <unistd.h>

#include <cstdlib>

namespace vesk_core {

void fuzz(std::string_view input);

// Whatever was read goes on to the page or to a peer, so it has to make valid JSON.
template <class T>
void expect_valid_json(const T& value) {
    if (!JsonText::is_valid(to_json_text(value)))
        std::abort();
}

// The folders that a fuzzer makes for the user's files go where the system keeps files in memory, as the
// data beside them is kept: there a file that the program writes and syncs at every run waits for no disk.
// A folder named in TMPDIR is taken as it is.
inline void make_folders_in_memory() {
    constexpr const char* memory = "/dev/shm";
    if (!std::getenv("TMPDIR") && access(memory, W_OK | X_OK) == 0)
        setenv("TMPDIR", memory, 0);
}

} // namespace vesk_core

extern "C" int LLVMFuzzerTestOneInput(const char* bytes, std::size_t size) {
    vesk_core::fuzz({bytes, size});
    return 0;
}
