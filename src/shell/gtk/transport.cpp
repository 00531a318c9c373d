/*
 * Gives the page's script a way to call the application and returns the results. A call is an
 * array of strings that starts with a key, and its kind decides whether it goes to the command
 * handler, to the upload buffer, to the opener of URLs or gets the version. A raw body takes
 * several messages: "begin" empties the buffer, "piece" adds to it, and "bytes" sends it off with
 * its command. Replies go through send_reply, which keeps them in order with the events sent
 * before.
 */
#include "shell/gtk/transport.hpp"

#include "embedded/resources.hpp"
#include "shell/gtk/outbox.hpp"
#include "shell/gtk/web_window.hpp"
#include "shell/opener.hpp"

namespace vesk_core::shell {
namespace {

constexpr auto null_reply = "null";

// The parts of a message, in the order in which the page's script lists them.
enum class Field { key, kind, name, body };

// Gives an empty string for a message that is no array and for a part that is missing or no
// string. Such a message fails the comparison with the key, which is not empty.
std::string field_of(JSCValue* message, Field field) {
    if (!jsc_value_is_array(message))
        return {};
    // The field's position in the enum is its index in the array, so the name is read from index
    // 2.
    Object<JSCValue> value(jsc_value_object_get_property_at_index(message, static_cast<unsigned>(field)));
    return jsc_value_is_string(value.get()) ? take_string(jsc_value_to_string(value.get())) : "";
}

std::string from_base64(std::string text) {
    gsize size = 0;
    // GLib does not accept an empty text here. Decoding in place works because the bytes are fewer
    // than the characters: "aGk=" shrinks from four to two.
    if (!text.empty())
        g_base64_decode_inplace(text.data(), &size);
    text.resize(size);
    return text;
}

Answer<std::string> answer_through(WebKitScriptMessageReply* reply, JSCContext* context) {
    // Both may be released on the GUI thread only, so the job below owns them, not the function.
    webkit_script_message_reply_ref(reply);
    g_object_ref(context);
    return [reply, context](Result<std::string> result) {
        send_reply([reply, context, result = std::move(result)] {
            // Both are owned before the first return, so the error path releases them too. The
            // returned function must therefore be called once and no more.
            Object<JSCContext> owned_context(context);
            Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref> owned_reply(reply);
            if (!result)
                return webkit_script_message_reply_return_error_message(reply,
                                                                        lossy_utf8(result.error()).c_str());
            Object<JSCValue> text(jsc_value_new_string(context, result->c_str()));
            webkit_script_message_reply_return_value(reply, text.get());
        });
    };
}

} // namespace

Transport::Transport(const Application& application, WebKitWebView* view)
    : application_(application), content_(g_object_ref(webkit_web_view_get_user_content_manager(view))),
      key_(take_string(g_uuid_string_random())) {
    auto received = [](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                       Transport* self) -> gboolean {
        self->receive(message, reply);
        return true;
    };
    // Connected before the handler is registered, so that no message arrives with nothing to take
    // it.
    connect(content_.get(), "script-message-with-reply-received::shell", received, this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(), "shell", nullptr);
    // The doubled braces come out as single ones and put the script in a block, which keeps its
    // const and let names out of the page's global scope.
    add_initialisation_script(view, fmt::format("{{\n{}\ninstallShell({});\n}}",
                                                embedded::resources::shell_page_interface_js(),
                                                to_json_text(key_)));
}

Transport::~Transport() {
    // The content manager may outlive this object, and its signal would then call receive through
    // a dangling pointer.
    g_signal_handlers_disconnect_by_data(content_.get(), this);
}

void Transport::receive(JSCValue* message, WebKitScriptMessageReply* reply) {
    // Made before the key is checked, so that a refused message gets a reply as well.
    auto answer = answer_through(reply, jsc_value_get_context(message));
    if (field_of(message, Field::key) != key_)
        return answer(fail("not allowed"));

    auto kind = field_of(message, Field::kind);
    auto name = field_of(message, Field::name);
    auto body = field_of(message, Field::body);
    if (kind == "json") {
        dispatch({.name = name, .body = std::move(body), .answer = answer});
    } else if (kind == "begin") {
        upload_ = {};
        // For "begin", the name carries the expected size as JSON. It only reserves room: one that
        // cannot be read counts as 0, and the buffer grows as the pieces come.
        upload_.reserve(from_json_text<std::uint32_t>(name).value_or(0));
        answer(null_reply);
    } else if (kind == "piece") {
        upload_ += from_base64(std::move(body));
        answer(null_reply);
    } else if (kind == "bytes") {
        auto headers = from_json_text<Headers>(body).value_or(Headers());
        // The body moves into the call without a copy, and the buffer is left empty for the next
        // upload.
        dispatch({name, Call::Body::bytes, std::exchange(upload_, {}), headers, answer});
    } else if (kind == "open") {
        // The answer may come from this task's thread, since send_reply posts the rest to the GUI
        // thread.
        openers_.start([answer, url = name](const std::stop_token&) {
            auto opened = open_url(url);
            opened ? answer(null_reply) : answer(Failure(opened.error()));
        });
    } else {
        answer(to_json_text(application_.configuration.version));
    }
}

void Transport::dispatch(Call call) const {
    // A handler that returns true takes on the duty to answer. One that returns false must not
    // have answered, because the answer is given here.
    if (!application_.on_command(call))
        call.answer(fail("Command {} not found", call.name));
}

} // namespace vesk_core::shell
