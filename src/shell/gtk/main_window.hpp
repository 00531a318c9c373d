// The window with the application's own page, which it never leaves.
#pragma once

#include "shell/gtk/file_drops.hpp"
#include "shell/gtk/transport.hpp"
#include "shell/gtk/web_window.hpp"

namespace vesk_core::shell {

class MainWindow {
public:
    // Starts loading the page, so that WebKit's processes start while the application sets itself up.
    MainWindow(const Application& application, WebKitWebContext* context, std::function<void()> on_closed);

    void show() { window_->appear(Appearance::focused); }

private:
    std::shared_ptr<WebWindow> window_;
    Transport transport_;
    FileDrops drops_;
};

} // namespace vesk_core::shell
