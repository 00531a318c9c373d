// What the end-to-end tests need of a desktop's other programs. Each role reports its progress line by line.
//
//     desktop_peer drag URI...      a small window from which the addresses can be dragged
//     desktop_peer portal           the settings portal; each line of input is the new colour scheme
//     desktop_peer screenshot FILE  the whole screen as a PNG
//     desktop_peer lease FILE       a file server's lease on the file; says when another program opens it,
//     and
//                                   lets go at the end of its input
#include "shell/gtk/gui_thread.hpp"

#include <fcntl.h>
#include <gtk/gtk.h>

#include <csignal>
#include <iostream>

using namespace vesk_core;
using shell::connect;

namespace {

void say(const char* line) {
    std::cout << line << std::endl;
}

void offer_drag(char** uris) {
    auto* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto* area = gtk_event_box_new();
    gtk_window_set_title(GTK_WINDOW(window), "Drag source");
    gtk_window_set_default_size(GTK_WINDOW(window), 60, 60);
    gtk_window_set_accept_focus(GTK_WINDOW(window), false);
    gtk_window_set_keep_above(GTK_WINDOW(window), true);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    gtk_container_add(GTK_CONTAINER(window), area);
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
    gtk_drag_source_add_uri_targets(area);

    auto give = [](GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, char** uris) {
        gtk_selection_data_set_uris(data, uris);
        say("over");
    };
    connect(area, "drag-data-get", give, uris);
    connect(area, "drag-begin", [] { say("began"); });
    connect(area, "drag-end", [] { say("ended"); });
    connect(window, "map-event", []() -> gboolean { return say("ready"), false; });
    gtk_widget_show_all(window);
    gtk_main();
}

void serve_portal() {
    constexpr auto path = "/org/freedesktop/portal/desktop";
    constexpr auto description =
        R"(<node><interface name="org.freedesktop.portal.Settings"><method name="Read">
        <arg type="s"/><arg type="s"/><arg type="v" direction="out"/></method></interface></node>)";
    static std::atomic<guint32> scheme = 0;

    auto read = [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
                   GDBusMethodInvocation* call, void*) {
        g_dbus_method_invocation_return_value(call, g_variant_new_parsed("(<<%u>>,)", scheme.load()));
    };
    GDBusInterfaceVTable methods{.method_call = read};
    auto* interface = g_dbus_node_info_new_for_xml(description, nullptr)->interfaces[0];
    auto* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    g_dbus_connection_register_object(bus, path, interface, &methods, nullptr, nullptr, nullptr);
    auto owned = [](GDBusConnection*, const char*, void*) { say("ready"); };
    g_bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop", {}, owned, nullptr, nullptr, nullptr);

    std::jthread input([&] {
        for (guint32 chosen = 0; std::cin >> chosen; say("changed")) {
            scheme = chosen;
            auto* change =
                g_variant_new_parsed("('org.freedesktop.appearance', 'color-scheme', <%u>)", chosen);
            g_dbus_connection_emit_signal(bus, nullptr, path, interface->name, "SettingChanged", change,
                                          nullptr);
        }
    });
    gtk_main();
}

bool take_screenshot(const char* file) {
    auto* screen = gdk_get_default_root_window();
    Object<GdkPixbuf> picture(gdk_pixbuf_get_from_window(screen, 0, 0, gdk_window_get_width(screen),
                                                         gdk_window_get_height(screen)));
    return gdk_pixbuf_save(picture.get(), file, "png", nullptr, nullptr);
}

// As Samba and NFS servers do, for a client that has the file open. The kernel tells of an open by a signal,
// and lets the opener wait for the lease-break time when the holder keeps the lease.
bool hold_lease(const char* file) {
    sigset_t told;
    sigemptyset(&told);
    sigaddset(&told, SIGIO);
    sigprocmask(SIG_BLOCK, &told, nullptr);
    int held = open(file, O_RDONLY);
    if (held < 0 || fcntl(held, F_SETLEASE, F_WRLCK) != 0)
        return false;
    say("ready");
    int signal = 0;
    sigwait(&told, &signal);
    say("asked");
    for (std::string line; std::getline(std::cin, line);) {
    }
    return fcntl(held, F_SETLEASE, F_UNLCK) == 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string_view role = argc > 1 ? argv[1] : "";
    // Before the toolkit starts threads, which would take the signal.
    if (role == "lease")
        return argc == 3 && hold_lease(argv[2]) ? EXIT_SUCCESS : EXIT_FAILURE;
    gtk_init(nullptr, nullptr);
    if (role == "drag")
        offer_drag(argv + 2);
    if (role == "portal")
        serve_portal();
    return role == "screenshot" && argc == 3 && take_screenshot(argv[2]) ? EXIT_SUCCESS : EXIT_FAILURE;
}
