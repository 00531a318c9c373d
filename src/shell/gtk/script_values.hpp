// Reading the values that a page's scripts hand over.
#pragma once

#include "support/glib.hpp"

#include <jsc/jsc.h>

namespace vesk_core::shell {

// "null" for what JSON cannot hold.
inline std::string json_text_of(JSCValue* value) {
    auto text = take_string(jsc_value_to_json(value, 0));
    jsc_context_clear_exception(jsc_value_get_context(value));
    return text.empty() ? "null" : text;
}

// The bytes of a string or of a typed array; empty for every other value.
inline std::string bytes_of(JSCValue* value) {
    if (jsc_value_is_string(value))
        return take_string(jsc_value_to_string(value));
    if (!jsc_value_is_typed_array(value) || jsc_value_typed_array_get_size(value) == 0)
        return {};
    return {static_cast<const char*>(jsc_value_typed_array_get_data(value, nullptr)),
            jsc_value_typed_array_get_size(value)};
}

} // namespace vesk_core::shell
