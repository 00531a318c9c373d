// The web contexts of the two stores, for the GUI thread. Each has its own network session: cookies, storage
// and cache.
#pragma once

#include "shell/shell.hpp"
#include "shell/window.hpp"
#include "support/glib.hpp"

#include <webkit2/webkit2.h>

namespace vesk_core::shell {

// While it lives, `context_of` finds the contexts. One at a time.
class Contexts {
public:
    explicit Contexts(const Application& application);
    ~Contexts();
    Contexts(const Contexts&) = delete;
    Contexts& operator=(const Contexts&) = delete;

    WebKitWebContext* application() const { return application_.get(); }

private:
    friend WebKitWebContext* context_of(Store store);

    Object<WebKitWebContext> application_;
    Object<WebKitWebContext> research_;
};

// Null outside the life of `Contexts`.
WebKitWebContext* context_of(Store store);

} // namespace vesk_core::shell
