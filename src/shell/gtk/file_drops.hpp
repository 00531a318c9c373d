// Files dragged onto a web view. WebKit would hide their paths from the page, or leave the page to show the
// file, so it never sees them: the page gets the events "drag-enter", "drag-over", "drag-drop" and
// "drag-leave", each with {paths, position: {x, y}}. Dragged texts and links stay WebKit's.
#pragma once

#include "shell/gtk/gui_thread.hpp"

#include <gtk/gtk.h>

#include <vector>

namespace vesk_core::shell {

class FileDrops {
public:
    explicit FileDrops(GtkWidget* view);
    FileDrops(const FileDrops&) = delete;
    ~FileDrops();

private:
    enum class Content { unknown, files, other };

    // Each says whether the drag is ours.
    bool move(GdkDragContext* drag, int x, int y, guint time);
    bool drop(GdkDragContext* drag, int x, int y, guint time);
    bool receive(GdkDragContext* drag, GtkSelectionData* data, guint time);
    void leave();

    void finish(guint time);
    void report(const char* event) const;

    Object<GtkWidget> view_;
    Object<GdkDragContext> drag_; // the one over the view
    Content content_ = Content::unknown;
    std::vector<std::string> paths_;
    int x_ = 0;
    int y_ = 0;
    bool dropped_ = false; // before its content was known
};

} // namespace vesk_core::shell
