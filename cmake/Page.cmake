# vesk_embed_page(<target>)
#
# Bundles ui/ and builds each of the page's files into the target, Brotli-compressed: "embedded/page.hpp"
# declares index_html_br(), app_js_br() and so on.
function(vesk_embed_page target)
    set(folder ${PROJECT_BINARY_DIR}/page)
    set(files index.html app.js style.css
              vendor/leaflet/leaflet.js vendor/leaflet/leaflet.css vendor/leaflet/LICENSE)
    list(TRANSFORM files PREPEND ${folder}/ OUTPUT_VARIABLE bundled)
    list(TRANSFORM bundled APPEND .br OUTPUT_VARIABLE compressed)
    list(TRANSFORM files APPEND .br)

    set(bundler ${PROJECT_SOURCE_DIR}/scripts/bundle-page.js)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/ui/*)
    add_custom_command(
        OUTPUT ${compressed}
        COMMAND ${NODE} ${bundler} ${folder}
        COMMAND ${BROTLI} --force --no-copy-stat ${bundled}
        DEPENDS ${sources} ${bundler} ${PROJECT_SOURCE_DIR}/package-lock.json
        COMMENT "Bundling the page"
        VERBATIM)
    vesk_embed(${target} page ${folder} ${files})
endfunction()
