#include "shell/shell.hpp"

#include "shell/gtk/color_scheme.hpp"
#include "shell/gtk/contexts.hpp"
#include "shell/gtk/main_window.hpp"
#include "shell/gtk/outbox.hpp"
#include "shell/gtk/schemes.hpp"

#include <gio/gunixconnection.h>
#include <gio/gunixsocketaddress.h>
#include <glib-unix.h>

#include <csignal>

namespace vesk_core::shell {
namespace {

Ending chosen_ending = Ending::quit;

void end_loop() {
    if (closing().request_stop() && gtk_main_level() > 0)
        gtk_main_quit();
}

void quit_on_signals() {
    auto quit_now = [](void*) -> gboolean {
        end_loop();
        return G_SOURCE_REMOVE; // a second signal ends the process at once
    };
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        g_unix_signal_add(signal, quit_now, nullptr);
}

void set_icon(std::string_view png) {
    // X11 takes no icon of the full size.
    constexpr int size = 128;
    Object<GInputStream> stream(g_memory_input_stream_new_from_data(png.data(), png.size(), nullptr));
    if (Object<GdkPixbuf> icon{
            gdk_pixbuf_new_from_stream_at_scale(stream.get(), size, size, true, nullptr, nullptr)})
        gtk_window_set_default_icon(icon.get());
}

// GLib 2.74 deadlocks when a worker registers a type while this thread sets up a class that needs the same
// type: the session bus connects on a worker just as WebKit's classes start, and both want the socket types.
// Registered here first, before any worker runs, they are only looked up later.
void register_shared_types() {
    for (GType type :
         {G_TYPE_INET_ADDRESS, G_TYPE_INET_SOCKET_ADDRESS, G_TYPE_PROXY_ADDRESS, G_TYPE_UNIX_SOCKET_ADDRESS,
          G_TYPE_NETWORK_ADDRESS, G_TYPE_SOCKET, G_TYPE_SOCKET_CLIENT, G_TYPE_SOCKET_CONNECTION,
          G_TYPE_TCP_CONNECTION, G_TYPE_UNIX_CONNECTION, G_TYPE_CREDENTIALS, G_TYPE_SOCKET_LISTENER,
          G_TYPE_SOCKET_SERVICE, G_TYPE_SUBPROCESS, G_TYPE_SUBPROCESS_LAUNCHER, G_TYPE_DBUS_CONNECTION,
          G_TYPE_CANCELLABLE, G_TYPE_TASK})
        g_type_ensure(type);
}

} // namespace

Result<Ending> run(const Application& application) {
    const auto& configuration = application.configuration;
    g_set_prgname(configuration.identifier.c_str());
    g_set_application_name(configuration.product_name.c_str());
    if (!gtk_init_check(nullptr, nullptr))
        return fail("error while running {}: there is no display to open its window on",
                    configuration.product_name);
    register_shared_types();
    follow_color_scheme();

    Contexts contexts(application);
    register_schemes(contexts.application(), application);
    MainWindow window(application, contexts.application(), end_loop);
    // Until the set-up is done, a signal to end ends the process at once: what it writes is all or nothing.
    auto ready = application.set_up();
    if (ready) {
        quit_on_signals();
        set_icon(configuration.icon);
        window.show();
        gtk_main();
    }
    WebWindow::destroy_all();
    // The windows go now, however long the application's work takes to stop.
    gdk_display_flush(gdk_display_get_default());
    TRY(ready);
    return chosen_ending;
}

void quit(Ending ending) {
    post([ending] {
        chosen_ending = ending;
        end_loop();
    });
}

void emit_json(std::string_view event, std::string_view payload) {
    send_event(event, payload);
}

} // namespace vesk_core::shell
