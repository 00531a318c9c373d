// The two URI schemes through which the page shows stored files: `attachment` by a file's id, and `photo` by
// a photo's web address. Every failure is a 404 with the error as its text.
#pragma once

#include "app/state.hpp"
#include "shell/shell.hpp"

namespace vesk_app_lib {

class Schemes {
public:
    explicit Schemes(AppState& state) : state_(state) {}

    // Both return at once.
    void attachment_protocol(const shell::SchemeRequest& request);
    void photo_protocol(const shell::SchemeRequest& request);

private:
    AppState& state_;
    // Apart, so that what is on the disk never waits behind a slow site.
    WorkQueue downloads_{6};
    WorkQueue reads_{2};
};

} // namespace vesk_app_lib
