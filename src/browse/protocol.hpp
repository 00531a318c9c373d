// What the tool server and the application say to each other over the bridge: one request line and one reply
// line of JSON for each connection.
#pragma once

#include "support/record.hpp"
#include "support/result.hpp"
#include "support/text.hpp"

#include <variant>

namespace vesk_core::browse {

// Something on a page that can be clicked or filled in.
struct Element {
    std::uint32_t ref = 0; // its number, until the next snapshot
    std::string kind;
    std::string label;
    OptionalText value;
    std::vector<std::string> options;
    OptionalText href;
    std::optional<bool> checked;
    bool disabled = false;

    VESK_RECORD(Element, ref, kind, label, value, options, href, checked, disabled)
    static constexpr auto required = word_list("ref", "kind");
};

// An alert, confirm, prompt or leave-page question that the page put up, and the window answered at once; or
// what the window refused it: a download, a sign-in, printing, a file.
struct Dialog {
    // "alert", "confirm", "prompt", "leave_page", "download", "sign_in", "certificate", "print", "file",
    // "clipboard", "storage" or "all_storage"
    std::string kind;
    std::string message; // a download's address, a sign-in's realm

    VESK_RECORD(Dialog, kind, message)
    static constexpr auto required = word_list("kind");
};

// A page as the page script read it.
struct Snapshot {
    std::string url;
    std::string title;
    std::string text;
    std::vector<Element> elements;
    OptionalText blocked; // the human check that it seems to show, as in "a captcha"
    // Those since the agent last read a page of the run; older tool servers pass over the member.
    std::vector<Dialog> dialogs;
    // How the page came, when it is not the one that the agent opened, or not all of it.
    OptionalText notice;

    VESK_RECORD(Snapshot, url, title, text, elements, blocked, dialogs, notice)
    static constexpr auto required = word_list("url");
    static constexpr auto left_out_when_empty = word_list("dialogs", "notice");

    // As text of a bounded length.
    std::string for_agent() const;
};

namespace action {

struct Open {
    std::string url;

    VESK_RECORD(Open, url)
    static constexpr auto required = word_list("url");
};

struct Snapshot {};

struct Click {
    std::uint32_t ref = 0;

    VESK_RECORD(Click, ref)
    static constexpr auto required = word_list("ref");
};

struct Fill {
    std::uint32_t ref = 0;
    std::string text;
    bool submit = false;

    VESK_RECORD(Fill, ref, text, submit)
    static constexpr auto required = word_list("ref", "text");
};

struct Back {};

struct AskUser {
    std::string ask;

    VESK_RECORD(AskUser, ask)
    static constexpr auto required = word_list("ask");
};

struct SaveFile {
    std::string url;
    OptionalText name;

    VESK_RECORD(SaveFile, url, name)
    static constexpr auto required = word_list("url");
};

} // namespace action

namespace reply {

using Page = Snapshot;

// The user did not do what was asked.
struct Skipped {
    std::string reason;

    VESK_RECORD(Skipped, reason)
    static constexpr auto required = word_list("reason");
};

struct Saved {
    std::string name;
    std::uint64_t size = 0;
    std::string path;

    VESK_RECORD(Saved, name, size, path)
    static constexpr auto required = word_list("name", "size", "path");
};

struct Error {
    std::string message;

    VESK_RECORD(Error, message)
    static constexpr auto required = word_list("message");
};

} // namespace reply

using Action = std::variant<action::Open, action::Snapshot, action::Click, action::Fill, action::Back,
                            action::AskUser, action::SaveFile>;
using Reply = std::variant<reply::Page, reply::Skipped, reply::Saved, reply::Error>;

struct Request {
    std::string token; // names the research run
    Action action;
};

// With the line feed that ends the message.
std::string to_line(const Request& request);
std::string to_line(const Reply& reply);

Result<Request> read_request(std::string_view line);
Result<Reply> read_reply(std::string_view line);

} // namespace vesk_core::browse
