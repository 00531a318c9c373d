// What the fuzzers share. Each defines `fuzz`, which must come back from any input; an error is a fine
// answer.
#pragma once

#include "support/json.hpp"

#include <cstdlib>

namespace vesk_core {

void fuzz(std::string_view input);

// Whatever was read goes on to the page or to a peer, so it has to make valid JSON.
template <class T>
void expect_valid_json(const T& value) {
    if (!Json::accept(to_json_text(value)))
        std::abort();
}

} // namespace vesk_core

extern "C" int LLVMFuzzerTestOneInput(const char* bytes, std::size_t size) {
    vesk_core::fuzz({bytes, size});
    return 0;
}
