# What `cmake --install` installs, and the Debian package that `cpack` makes of it.

set(identifier dev.morvik.vesk)
set(icons ${PROJECT_SOURCE_DIR}/resources/icons)
# The program looks for this folder beside the one that it is in.
set(resource_folder share/vesk)

set(other_icons ${PROJECT_BINARY_DIR}/icons/icon.ico ${PROJECT_BINARY_DIR}/icons/icon.icns)
add_custom_command(OUTPUT ${other_icons}
                   COMMAND ${NODE} ${PROJECT_SOURCE_DIR}/scripts/convert-icon.js ${icons}/icon.png icons
                   DEPENDS scripts/convert-icon.js ${icons}/icon.png)
add_custom_target(other_icons DEPENDS ${other_icons})
add_dependencies(vesk-app other_icons)

install(TARGETS vesk-app DESTINATION bin)
install(FILES packaging/${identifier}.desktop DESTINATION share/applications)
install(FILES ${icons}/icon.png DESTINATION share/icons/hicolor/512x512/apps RENAME ${identifier}.png)
install(FILES ${icons}/icon.svg DESTINATION share/icons/hicolor/scalable/apps RENAME ${identifier}.svg)
install(FILES ${icons}/icon.png ${other_icons} DESTINATION ${resource_folder}/icons)
install(DIRECTORY plugins DESTINATION ${resource_folder} OPTIONAL USE_SOURCE_PERMISSIONS)

set(CPACK_GENERATOR DEB)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "The Vesk developers <developers@vesk.invalid>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
Vesk searches listings, keeps your notes, files and questions about each home,
has AI agents research them, and backs it all up.]])
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the linked libraries do not show: TLS, and the icons of the file dialogs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libwebkit2gtk-4.1-0 (>= 2.48), glib-networking, ca-certificates, adwaita-icon-theme")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "blender, wl-clipboard, xclip")
include(CPack)
