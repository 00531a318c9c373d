// The window shell: the main window with the application's own page, and the event loop around it. The page
// reaches the native side through `window.shell` (resources/shell/page-interface.js); no other page can.
//
// The toolkit exists once per process, so the shell's services are plain functions. Any thread may call them.
// Those that take a stop token wait for the GUI thread, so they are not for the callbacks that run on it;
// they also return once the application is closing.
#pragma once

#include "support/files.hpp"
#include "support/json.hpp"

#include <functional>
#include <map>

namespace vesk_core::shell {

inline constexpr std::string_view main_label = "main";

// In logical pixels.
struct Size {
    int width = 0;
    int height = 0;
};

using Headers = std::map<std::string, std::string>;

// A command, as the page called it.
struct Call {
    enum class Body { json, bytes };

    std::string name;
    Body kind = Body::json;
    std::string body; // the arguments' JSON text, or the raw bytes
    Headers headers;  // with names in lower case
    // Takes the reply's JSON text or the error. Call it once, from any thread.
    std::function<void(Result<std::string>)> answer;
};

struct SchemeReply {
    unsigned status = 200;
    std::string content_type;
    std::string body;
    Headers headers;
};

// The page's request for an address of one of the application's schemes.
struct SchemeRequest {
    std::string path; // still percent-encoded, without the query
    // Call it once, from any thread.
    std::function<void(SchemeReply)> answer;
};

// Handlers are called on the GUI thread, and hand whatever takes time to another.
using SchemeHandler = std::function<void(SchemeRequest)>;
// Whether it took the call, which it then has to answer.
using CommandHandler = std::function<bool(Call&)>;

struct Configuration {
    std::string identifier; // by which the desktop knows the application's windows
    std::string product_name;
    std::string version;
    Size size;
    Size minimum_size;
    std::string_view icon; // a PNG
    // The page's files, Brotli-compressed, by their paths. The main window shows "/index.html".
    std::map<std::string, std::string_view> page_files;
};

struct Application {
    Configuration configuration;
    // Where the web views keep cookies, local storage and their cache: the application's windows, and the
    // research windows apart.
    fs::path storage;
    fs::path research_storage;
    std::map<std::string, SchemeHandler> schemes;
    // Called once the main window exists and before its page is served. An error ends start-up.
    std::function<Result<>()> set_up;
    CommandHandler on_command;
};

enum class Ending { quit, restart };

// Makes the calling thread the GUI thread until the main window closes, `quit` is called or the process is
// told to end. Every window is gone when it returns. Once per process.
Result<Ending> run(const Application& application);

// The caller of `run` does the restarting, once it has put everything away.
void quit(Ending ending = Ending::quit);

// Events and replies reach the page in the order in which they were sent.
void emit_json(std::string_view event, std::string_view payload);

template <class T>
void emit(std::string_view event, const T& payload) {
    emit_json(event, to_json_text(payload));
}

} // namespace vesk_core::shell
