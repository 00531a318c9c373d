/*
 * Puts up the file choosers, the confirmation and the failure dialog. The first two go through
 * `run_dialog`: a job on the GUI thread builds the dialog and stores its response and close
 * handlers in an `OpenDialog`, while the calling thread waits for the answer. The waiting thread
 * must therefore not be the GUI thread, which has to run that job. `show_failure` instead blocks
 * the main thread in a loop of its own, and `present_failure` reaches that dialog through the
 * atomic `shown_failure`.
 */
#include "shell/dialogs.hpp"

#include "shell/gtk/web_window.hpp"

#include <glib-unix.h>

#include <atomic>
#include <csignal>

namespace vesk_core::shell {
namespace {

using PathList = std::vector<fs::path>;

// A dialog while it is shown. For the GUI thread.
struct OpenDialog {
    // Both are set by the function that shows the dialog; `close` stays empty if that function
    // never ran.
    std::function<void(int response)> on_response;
    std::function<void()> close;
};

// Waits for the dialog that `show` puts up, and takes it down again however the wait ends.
template <class T>
Result<T> run_dialog(const std::stop_token& stop, const std::function<void(OpenDialog&, Answer<T>)>& show) {
    // Shared, because a stop can end the wait while the job that shows the dialog is still queued
    // or running.
    auto dialog = std::make_shared<OpenDialog>();
    auto result = ask_gui<T>(stop, [dialog, show](Answer<T> answer) { show(*dialog, std::move(answer)); });
    // Jobs run in order, so this one comes after the job that shows the dialog, even when the wait
    // was cut short. If a stop kept that job from showing anything, `close` is empty and there is
    // nothing to take down.
    post([dialog] {
        if (dialog->close)
            dialog->close();
    });
    return result;
}

void forward_responses(void* widget, OpenDialog& dialog) {
    // The widget holds a bare pointer, so the `OpenDialog` must live as long as responses can
    // come. The closing job of `run_dialog` keeps a reference while it calls `close`.
    auto respond = [](void*, int response, OpenDialog* dialog) { dialog->on_response(response); };
    connect(widget, "response", respond, &dialog);
}

// The filter, the folder and the suggested name must be in place before the chooser is shown.
void prepare(GtkFileChooser* chooser, const FileDialog& dialog) {
    if (dialog.filter) {
        auto* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, dialog.filter->name.c_str());
        // "pdf" becomes the pattern "*.pdf", which is why the extensions come without the dot.
        for (const auto& extension : dialog.filter->extensions)
            gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
        // The chooser takes over the new filter's floating reference, so it is not released here.
        gtk_file_chooser_add_filter(chooser, filter);
    }
    if (dialog.folder)
        gtk_file_chooser_set_current_folder(chooser, dialog.folder->c_str());
    // A suggested name and the question before overwriting make sense only for a file that is yet
    // to be written.
    if (gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE) {
        gtk_file_chooser_set_current_name(chooser, dialog.file_name.c_str());
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, true);
    }
}

PathList chosen_paths(GtkFileChooser* chooser) {
    PathList paths;
    // The list belongs to the caller. Each step frees the node just read and moves on to the rest,
    // so no list is left to free after the loop.
    for (auto* names = gtk_file_chooser_get_filenames(chooser); names;
         names = g_slist_delete_link(names, names))
        paths.emplace_back(take_string(static_cast<char*>(names->data)));
    return paths;
}

enum class Choice { one, several };

Result<PathList> choose(const FileDialog& dialog, GtkFileChooserAction action, Choice choice,
                        const std::stop_token& stop) {
    // Everything is captured by value: after a stop the caller may return, and its `dialog` end,
    // before this job is done.
    return run_dialog<PathList>(stop, [=](OpenDialog& open, const Answer<PathList>& answer) {
        // With null, GTK labels the button to suit the action. The underscore marks the letter
        // that works as the button's shortcut.
        const char* accept = action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER ? "_Select" : nullptr;
        auto* native = GTK_NATIVE_DIALOG(
            gtk_file_chooser_native_new(dialog.title.c_str(), main_frame(), action, accept, nullptr));
        auto* chooser = GTK_FILE_CHOOSER(native);
        prepare(chooser, dialog);
        gtk_file_chooser_set_select_multiple(chooser, choice == Choice::several);
        // Any response but accept, such as cancelling or closing the dialog, answers with an empty
        // list. That is a successful result, unlike a stop, which ends the wait with a failure.
        open.on_response = [=](int response) {
            answer(response == GTK_RESPONSE_ACCEPT ? chosen_paths(chooser) : PathList());
        };
        // No window keeps a native dialog alive, and destroying it does not drop the reference
        // from its creation. The temporary `Object` takes that reference over and releases it
        // after the destroy.
        open.close = [native] { gtk_native_dialog_destroy(Object<GtkNativeDialog>(native).get()); };
        forward_responses(native, open);
        gtk_native_dialog_set_modal(native, true);
        gtk_native_dialog_show(native);
    });
}

Result<std::optional<fs::path>> choose_one(const FileDialog& dialog, GtkFileChooserAction action,
                                           const std::stop_token& stop) {
    // An empty list means that the user cancelled. Otherwise `Choice::one` has kept the chooser to
    // a single path, so the first is the only one.
    auto paths = TRY(choose(dialog, action, Choice::one, stop));
    return paths.empty() ? std::nullopt : std::optional(paths.front());
}

} // namespace

Result<PathList> pick_files(const FileDialog& dialog, const std::stop_token& stop) {
    return choose(dialog, GTK_FILE_CHOOSER_ACTION_OPEN, Choice::several, stop);
}

Result<std::optional<fs::path>> pick_file(const FileDialog& dialog, const std::stop_token& stop) {
    return choose_one(dialog, GTK_FILE_CHOOSER_ACTION_OPEN, stop);
}

Result<std::optional<fs::path>> pick_folder(const FileDialog& dialog, const std::stop_token& stop) {
    return choose_one(dialog, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, stop);
}

Result<std::optional<fs::path>> pick_save_file(const FileDialog& dialog, const std::stop_token& stop) {
    return choose_one(dialog, GTK_FILE_CHOOSER_ACTION_SAVE, stop);
}

Result<bool> confirm(const Confirmation& confirmation, const std::stop_token& stop) {
    return run_dialog<bool>(stop, [confirmation](OpenDialog& open, const Answer<bool>& answer) {
        const char* title = confirmation.title.c_str();
        // GTK takes a printf format here, so the text goes in as an argument: a title such as
        // "Delete 50%?" appears as it stands.
        auto* dialog = gtk_message_dialog_new(main_frame(), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                              GTK_BUTTONS_NONE, "%s", title);
        gtk_window_set_title(GTK_WINDOW(dialog), title);
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                                 lossy_utf8(confirmation.message).c_str());
        gtk_dialog_add_buttons(GTK_DIALOG(dialog), confirmation.cancel.c_str(), GTK_RESPONSE_CANCEL,
                               confirmation.accept.c_str(), GTK_RESPONSE_ACCEPT, nullptr);
        // Enter accepts unless the user has moved to another button.
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
        // Cancelling, Escape and the window's close button all count as a no.
        open.on_response = [answer](int response) { answer(response == GTK_RESPONSE_ACCEPT); };
        open.close = [dialog] { gtk_widget_destroy(dialog); };
        forward_responses(dialog, open);
        // The dialog belongs to `close`, so a request to close it only answers.
        connect(dialog, "delete-event", gtk_true);
        gtk_widget_show(dialog);
    });
}

namespace {

// The dialog of `show_failure` while it is shown. Read from any thread, used on the main thread only.
std::atomic<GtkWindow*> shown_failure = nullptr;

} // namespace

void show_failure(std::string_view title, std::string_view message) {
    // This may run before the toolkit was set up or where there is no display, so it initialises
    // GTK itself and gives up quietly if that fails.
    if (!gtk_init_check(nullptr, nullptr))
        return;
    // A dialog is meant to have an owner, and the toolkit says so on standard error when it has none.
    auto* owner = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto* dialog =
        gtk_message_dialog_new(GTK_WINDOW(owner), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR,
                               GTK_BUTTONS_CLOSE, "%s", std::string(title).c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), std::string(title).c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", lossy_utf8(message).c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);

    // Without a context of its own the loop serves the default one, where `g_idle_add` in
    // `present_failure` puts its job.
    Owned<GMainLoop, g_main_loop_unref> loop(g_main_loop_new(nullptr, false));
    GSourceFunc quit = [](void* loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        // The source stays installed, so its id is still valid when it is removed after the loop.
        return G_SOURCE_CONTINUE;
    };
    // The Close button, Escape and the window's close button all arrive as a response, so one
    // handler ends the loop for each.
    connect(
        dialog, "response", [](void*, int, GMainLoop* loop) { g_main_loop_quit(loop); }, loop.get());
    // The signals that end the program end the dialog too, as they would end its window.
    std::vector<guint> signals;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        signals.push_back(g_unix_signal_add(signal, quit, loop.get()));
    gtk_widget_show(dialog);
    shown_failure = GTK_WINDOW(dialog);
    g_main_loop_run(loop.get());
    // Cleared before the dialog is destroyed. The jobs of `present_failure` run on this same
    // thread, so they find either a live dialog or null.
    shown_failure = nullptr;
    for (auto source : signals)
        g_source_remove(source);
    // The dialog goes with its owner, as DESTROY_WITH_PARENT asks. The loop has ended, so the
    // flush sends the display what is still queued, and the dialog does not linger on the screen.
    gtk_widget_destroy(owner);
    gdk_display_flush(gdk_display_get_default());
}

bool present_failure(std::string startup_id) {
    // Only a first look, from whichever thread calls. The dialog may close before the job runs, so
    // the job looks again before it uses the pointer; true means that the dialog was up at this
    // moment.
    if (!shown_failure)
        return false;
    // The shell's own queue has closed by now; the dialog's loop serves this one.
    auto present = [](void* data) -> gboolean {
        // Takes the string over from the data pointer, so it is freed even when the dialog has
        // gone.
        std::unique_ptr<std::string> id(static_cast<std::string*>(data));
        if (auto* dialog = shown_failure.load())
            bring_forward(dialog, *id);
        return G_SOURCE_REMOVE;
    };
    g_idle_add(present, std::make_unique<std::string>(std::move(startup_id)).release());
    return true;
}

} // namespace vesk_core::shell
