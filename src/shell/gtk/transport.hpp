// The native end of `window.shell`: calls come in as script messages, and replies leave through the outbox.
#pragma once

#include "shell/gtk/gui_thread.hpp"
#include "shell/shell.hpp"

#include <webkit2/webkit2.h>

namespace vesk_core::shell {

class Transport {
public:
    // Gives the interface to every page that the view loads, so the view must load no page but our own.
    Transport(const Application& application, WebKitWebView* view);
    Transport(const Transport&) = delete;
    ~Transport();

private:
    void receive(JSCValue* message, WebKitScriptMessageReply* reply);
    void dispatch(Call call) const;

    const Application& application_;
    Object<WebKitUserContentManager> content_;
    // Frames can post messages too, but only the main frame's script is given the key.
    std::string key_;
    // The raw body that is arriving, piece by piece.
    std::string upload_;
    // Asking the desktop for a program can take a while.
    Tasks openers_;
};

} // namespace vesk_core::shell
