/*
 * Turns GTK's drag signals on a view into events for the page, for drags that carry local files.
 * `move` notes a new drag and asks for its addresses, `receive` turns them into paths, and `drop`
 * or `leave` ends the drag. Until the addresses arrive the content is `unknown`: the drag is
 * accepted, but the page hears nothing. Once it is `other`, the methods return false and WebKit
 * handles the drag.
 */
#include "shell/gtk/file_drops.hpp"

#include "shell/shell.hpp"

namespace vesk_core::shell {
namespace {

GdkAtom uri_list() {
    return gdk_atom_intern_static_string("text/uri-list");
}

std::vector<std::string> local_paths(GtkSelectionData* data) {
    std::vector<std::string> paths;
    Owned<char*, g_strfreev> uris(gtk_selection_data_get_uris(data));
    for (char** uri = uris.get(); uri && *uri; ++uri) {
        // An address that names no local file, such as a web page's, gives no path and is left
        // out. If none remains, `receive` hands the drag to WebKit.
        if (auto path = take_string(g_filename_from_uri(*uri, nullptr, nullptr)); !path.empty())
            paths.push_back(path);
    }
    return paths;
}

} // namespace

FileDrops::FileDrops(GtkWidget* view) : view_(g_object_ref(view)) {
    auto moved = [](GtkWidget*, GdkDragContext* drag, int x, int y, guint time, FileDrops* self) -> gboolean {
        return self->move(drag, x, y, time);
    };
    auto dropped = [](GtkWidget*, GdkDragContext* drag, int x, int y, guint time,
                      FileDrops* self) -> gboolean { return self->drop(drag, x, y, time); };
    auto received = [](GtkWidget* view, GdkDragContext* drag, int, int, GtkSelectionData* data, guint,
                       guint time, FileDrops* self) {
        // Stopping the signal keeps the data that was requested here from WebKit's own handler.
        // Data that `receive` turns down still reaches it.
        if (self->receive(drag, data, time))
            g_signal_stop_emission_by_name(view, "drag-data-received");
    };
    auto left = [](GtkWidget*, GdkDragContext*, guint, FileDrops* self) { post([self] { self->leave(); }); };
    connect(view, "drag-motion", moved, this);
    connect(view, "drag-drop", dropped, this);
    connect(view, "drag-data-received", received, this);
    connect(view, "drag-leave", left, this);
}

FileDrops::~FileDrops() {
    // Removes the handlers that were connected with `this` as their data; the view may outlive
    // this object.
    g_signal_handlers_disconnect_by_data(view_.get(), this);
}

bool FileDrops::move(GdkDragContext* drag, int x, int y, guint time) {
    x_ = x;
    y_ = y;
    // A different context means a new drag. Holding a reference to the old one keeps its address
    // from being used again, so comparing pointers is enough.
    if (drag != drag_.get()) {
        drag_.reset(g_object_ref(drag));
        dropped_ = false;
        bool offers_files = g_list_find(gdk_drag_context_list_targets(drag), uri_list());
        // A drag that began in a widget of this application has a source widget and stays
        // WebKit's, even if it offers addresses.
        content_ = offers_files && !gtk_drag_get_source_widget(drag) ? Content::unknown : Content::other;
        // The data comes later through "drag-data-received", and `receive` accepts it only while
        // the content is still unknown.
        if (content_ == Content::unknown)
            gtk_drag_get_data(view_.get(), drag, uri_list(), time);
    }
    if (content_ == Content::other)
        return false;
    gdk_drag_status(drag, GDK_ACTION_COPY, time);
    if (content_ == Content::files)
        report("drag-over");
    return true;
}

bool FileDrops::receive(GdkDragContext* drag, GtkSelectionData* data, guint time) {
    // Data for another drag, or after the content is settled, was not requested here.
    if (drag != drag_.get() || content_ != Content::unknown)
        return false;
    paths_ = local_paths(data);
    content_ = paths_.empty() ? Content::other : Content::files;
    if (content_ == Content::files)
        report("drag-enter");
    // The user let go before the addresses came. The page still gets "drag-enter" first and then
    // "drag-drop", both with the position of the drop.
    if (dropped_)
        finish(time);
    return true;
}

bool FileDrops::drop(GdkDragContext* drag, int x, int y, guint time) {
    if (drag != drag_.get() || content_ == Content::other)
        return false;
    x_ = x;
    y_ = y;
    // From here on `leave` does nothing, so the drag and its position are kept until `finish` has
    // run.
    dropped_ = true;
    // With the content still unknown, `receive` finishes the drop once it knows the paths.
    if (content_ == Content::files)
        finish(time);
    return true;
}

// GTK announces a drop with a leave too, so this runs after the drop has had its turn.
void FileDrops::leave() {
    if (!drag_ || dropped_)
        return;
    if (content_ == Content::files)
        report("drag-leave");
    drag_.reset();
}

void FileDrops::finish(guint time) {
    if (content_ == Content::files)
        report("drag-drop");
    // GTK must be told the outcome even when no local file was found, which counts as a failed
    // drop. The `false` says that the source should not delete its data, since this is a copy.
    gtk_drag_finish(drag_.get(), content_ == Content::files, false, time);
    drag_.reset();
}

void FileDrops::report(const char* event) const {
    emit(event, Json{{"paths", paths_}, {"position", {{"x", x_}, {"y", y_}}}});
}

} // namespace vesk_core::shell
