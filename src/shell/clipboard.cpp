/*
 * Fetches the clipboard's picture on the GUI thread, then encodes it as PNG on the calling thread,
 * which waits for the picture in between.
 */
#include "shell/clipboard.hpp"

#include "shell/gtk/gui_thread.hpp"

#include <gtk/gtk.h>

namespace vesk_core::shell {
namespace {

using Picture = Object<GdkPixbuf>;

void request_picture(Answer<Picture> answer) {
    auto received = [](GtkClipboard*, GdkPixbuf* picture, void* data) {
        std::unique_ptr<Answer<Picture>> answer(static_cast<Answer<Picture>*>(data));
        (*answer)(Picture(picture ? g_object_ref(picture) : nullptr));
    };
    // The answer moves to the heap to pass through the C callback's data pointer. `received` takes
    // it back into a unique_ptr, which frees it after its one use.
    gtk_clipboard_request_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), received,
                                std::make_unique<Answer<Picture>>(std::move(answer)).release());
}

} // namespace

Result<std::optional<std::string>> clipboard_png(const std::stop_token& stop) {
    auto picture = TRY(ask_gui<Picture>(stop, request_picture));
    // Encoding takes a while and needs no toolkit, so it is done on the caller's thread.
    char* buffer = nullptr;
    gsize size = 0;
    // A picture that cannot be encoded counts as no picture, not as a failure.
    if (!picture || !gdk_pixbuf_save_to_buffer(picture.get(), &buffer, &size, "png", nullptr, nullptr))
        return std::nullopt;
    Owned<char, g_free> png(buffer);
    return std::string(buffer, size);
}

} // namespace vesk_core::shell
