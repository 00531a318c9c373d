// Ownership of a C library's handle: `Owned<GUri, g_uri_unref>`.
#pragma once

#include <memory>

namespace vesk_core {

template <auto release>
struct Releaser {
    template <class T>
    void operator()(T* handle) const {
        release(handle);
    }
};

template <class T, auto release>
using Owned = std::unique_ptr<T, Releaser<release>>;

} // namespace vesk_core
