// A line that a local program sends to the bridge.
#include "browse/protocol.hpp"
#include "fuzz/fuzzer.hpp"

void vesk_core::fuzz(std::string_view input) {
    // The bridge passes over a line that is not UTF-8.
    if (is_utf8(input))
        ignore(browse::read_request(input));
}
