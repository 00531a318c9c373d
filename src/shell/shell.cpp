#include "shell/shell.hpp"

#include "shell/gtk/color_scheme.hpp"
#include "shell/gtk/main_window.hpp"
#include "shell/gtk/outbox.hpp"
#include "shell/gtk/schemes.hpp"

#include <gio/gunixconnection.h>
#include <gio/gunixsocketaddress.h>
#include <glib-unix.h>
#include <sys/statvfs.h>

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

void refuse_download(WebKitWebContext*, WebKitDownload* download, void*) {
    if (!WebWindow::may_download(download))
        webkit_download_cancel(download);
}

// What the sites of all windows may keep, apart from their cookies: WebKit takes it as shares of the disk.
constexpr double most_stored_by_a_site = 50e6;
constexpr double most_stored_in_all = 300e6;

std::pair<double, double> storage_ratios(const fs::path& storage) {
    struct statvfs disk {};
    if (statvfs(storage.c_str(), &disk) != 0 || disk.f_blocks == 0)
        return {0, 0};
    double capacity = double(disk.f_blocks) * double(disk.f_frsize);
    return {std::min(1.0, most_stored_by_a_site / capacity), std::min(1.0, most_stored_in_all / capacity)};
}

Object<WebKitWebContext> create_context(const fs::path& storage) {
    // The cookies are the user's sign-ins. A folder that cannot be made only means that nothing is kept.
    ignore(create_folder(storage));
    std::error_code ignored;
    fs::permissions(storage, fs::perms::owner_all, ignored);

    // A disk that cannot be measured keeps nothing of the sites but their cookies.
    auto [by_a_site, in_all] = storage_ratios(storage);
    Object<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
        "base-data-directory", storage.c_str(), "base-cache-directory", (storage / "cache").c_str(),
        "origin-storage-ratio", by_a_site, "total-storage-ratio", in_all, nullptr));
    Object<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(data.get()));
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context.get()),
                                                 (storage / "cookies.sqlite3").c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    connect(context.get(), "download-started", refuse_download);
    return context;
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

    auto context = create_context(application.storage);
    register_schemes(context.get(), application);
    MainWindow window(application, context.get(), end_loop);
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
