// GLib's objects, strings, errors and cancellation, as owned values.
#pragma once

#include "support/owned.hpp"
#include "support/result.hpp"

#include <gio/gio.h>

#include <functional>
#include <stop_token>

namespace vesk_core {

template <class T>
using Object = Owned<T, g_object_unref>;

// A string that GLib handed over; empty for null.
inline std::string take_string(char* text) {
    Owned<char, g_free> owned(text);
    return text ? text : "";
}

// The place where a GLib call leaves its error.
class GlibError {
public:
    GlibError() = default;
    GlibError(const GlibError&) = delete;
    GlibError& operator=(const GlibError&) = delete;
    ~GlibError() { g_clear_error(&error_); }

    GError** out() {
        g_clear_error(&error_);
        return &error_;
    }
    explicit operator bool() const { return error_ != nullptr; }
    bool is(GQuark domain, int code) const { return g_error_matches(error_, domain, code); }
    Failure failure() const { return Failure(error_ ? error_->message : "unknown error"); }

private:
    GError* error_ = nullptr;
};

// A GCancellable that follows a stop token.
class Cancellable {
public:
    explicit Cancellable(const std::stop_token& stop)
        : on_stop_(stop, [this] { g_cancellable_cancel(get()); }) {}

    GCancellable* get() const { return cancellable_.get(); }

private:
    Object<GCancellable> cancellable_{g_cancellable_new()};
    std::stop_callback<std::function<void()>> on_stop_;
};

} // namespace vesk_core
