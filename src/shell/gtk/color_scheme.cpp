/*
 * Keeps GTK's dark theme setting in step with the colour scheme that the desktop portal reports.
 * Connecting to the session bus, reading the current value and hearing of changes are all
 * asynchronous, and both the reading and the changes end in `apply`. When the bus or the portal
 * gives no answer, GTK's setting is left as it was.
 */
#include "shell/gtk/color_scheme.hpp"

#include "shell/gtk/gui_thread.hpp"

#include <gtk/gtk.h>

namespace vesk_core::shell {
namespace {

using Variant = Owned<GVariant, g_variant_unref>;

constexpr auto portal = "org.freedesktop.portal.Desktop";
constexpr auto portal_path = "/org/freedesktop/portal/desktop";
constexpr auto settings = "org.freedesktop.portal.Settings";
constexpr auto group = "org.freedesktop.appearance";
constexpr auto setting = "color-scheme";

// The portal's own numbers, 0, 1 and 2, so the order matters. `apply` treats any higher number
// like `no_preference`.
enum Preference : std::uint32_t { no_preference, dark, light };

void apply(Variant value) {
    // The portal wraps the number once or twice, by the call and by its version.
    while (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_VARIANT))
        value.reset(g_variant_get_variant(value.get()));
    if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_UINT32))
        return;
    constexpr auto property = "gtk-application-prefer-dark-theme";
    // Read once, before the first `g_object_set` below: later the property would only give back
    // what was set here. If it was true at the start, 0 and 1 give dark and 2 gives light; if it
    // was false, only 1 gives dark.
    static const gboolean configured = [] {
        gboolean prefers_dark = false;
        g_object_get(gtk_settings_get_default(), property, &prefers_dark, nullptr);
        return prefers_dark;
    }();
    auto preference = g_variant_get_uint32(value.get());
    gboolean prefers_dark = preference == dark || (preference != light && configured);
    g_object_set(gtk_settings_get_default(), property, prefers_dark, nullptr);
}

void on_setting_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                        GVariant* change, void*) {
    // The parts are the group, the setting's name and its new value. Reading the children below
    // relies on this shape.
    if (!g_variant_is_of_type(change, G_VARIANT_TYPE("(ssv)")))
        return;
    const char* name = nullptr;
    // "&s" borrows the string from `change`, so there is nothing to free.
    g_variant_get_child(change, 1, "&s", &name);
    if (std::string_view(name) == setting)
        apply(Variant(g_variant_get_child_value(change, 2)));
}

void follow_on(GDBusConnection* bus) {
    // Subscribing comes before reading, so a change made in between is not missed. `group` filters
    // on the signal's first argument, which leaves only the name for the handler to check.
    g_dbus_connection_signal_subscribe(bus, portal, settings, "SettingChanged", portal_path, group,
                                       G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed, nullptr, nullptr);
    auto read = [bus](GAsyncResult* result) {
        if (Variant reply{g_dbus_connection_call_finish(bus, result, nullptr)})
            apply(Variant(g_variant_get_child_value(reply.get(), 0)));
    };
    g_dbus_connection_call(bus, portal, portal_path, settings, "Read", g_variant_new("(ss)", group, setting),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_done, then(read));
}

} // namespace

void follow_color_scheme() {
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_done, then([](GAsyncResult* result) {
                  // Static, so the connection outlives this callback: the subscription and the
                  // pending read use it through a bare pointer.
                  static Object<GDBusConnection> bus(g_bus_get_finish(result, nullptr));
                  if (bus)
                      follow_on(bus.get());
              }));
}

} // namespace vesk_core::shell
