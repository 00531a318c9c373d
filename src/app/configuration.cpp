/*
 * Gathers the application's identity, window sizes, icon and page into one value, with the version
 * taken from the build settings and the contents from the embedded resources.
 */
#include "app/configuration.hpp"

#include "app/build_settings.hpp"
#include "embedded/page.hpp"
#include "embedded/resources.hpp"

namespace vesk_app_lib {

shell::Configuration configuration() {
    using namespace embedded::page;
    // Designated initializers have to keep the order in which shell::Configuration declares its
    // fields, so a new one can't go just anywhere.
    return {
        .identifier = "dev.morvik.vesk",
        .product_name = "Vesk",
        .version = build_settings.version,
        .size = {1320, 840},
        .minimum_size = {360, 400},
        .icon = embedded::resources::icons_icon_png(),
        .page_files =
            {
                {"/index.html", index_html_br()},
                {"/app.js", app_js_br()},
                {"/style.css", style_css_br()},
                {"/vendor/leaflet/leaflet.js", vendor_leaflet_leaflet_js_br()},
                {"/vendor/leaflet/leaflet.css", vendor_leaflet_leaflet_css_br()},
                {"/vendor/leaflet/LICENSE", vendor_leaflet_LICENSE_br()},
            },
    };
}

} // namespace vesk_app_lib
