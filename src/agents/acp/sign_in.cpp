#include "agents/acp/sign_in.hpp"

#include "agents/acp/connection.hpp"
#include "agents/acp/output_tail.hpp"
#include "support/guarded.hpp"

namespace vesk_core::acp {
namespace {

constexpr std::size_t lines_kept = 5;
// A browser that the command opened keeps its pipes from ending.
constexpr auto last_words_time = std::chrono::milliseconds(500);

// Programs often wrap a printed link in quotes or brackets, or follow it with a terminal's escape
// codes, none of which belong to the address.
bool ends_link(char32_t code) {
    bool is_control = code < 0x20 || (code >= 0x7f && code < 0xa0);
    return is_control || is_white_space(code) ||
           std::u32string_view(U"\"')<>").find(code) != std::string::npos;
}

// Empty when the line holds none.
std::string_view first_link(std::string_view line) {
    // Without a match `find` gives `npos`, and removing that much would be undefined; the smaller
    // value empties the line instead.
    line.remove_prefix(std::min(line.find("https://"), line.size()));
    auto rest = line;
    while (!rest.empty() && !ends_link(first_character(rest).code))
        rest.remove_prefix(first_character(rest).size);
    return line.substr(0, line.size() - rest.size());
}

Result<ExitStatus> wait_while_reading(Child& child, const std::function<void(std::string_view)>& on_line,
                                      const std::stop_token& stop) {
    Tasks readers;
    // Both pipes must be read while the child runs, or a full one would block it and the wait
    // wouldn't end. `on_line` can therefore be called from two threads at once.
    for (auto* pipe : {&child.output, &child.errors})
        readers.start([pipe, &on_line](const std::stop_token& ended) { each_line(*pipe, ended, on_line); });
    auto status = TRY(child.wait(stop));

    // The child has exited, but its last lines may still be in the pipes, so the readers get half
    // a second more.
    TimeLimit limit(last_words_time, stop);
    std::stop_callback stop_reading(limit.token(), [&] { readers.stop(); });
    readers.wait();
    return status;
}

Result<> call(Connection& agent, std::string_view name, std::string_view method, Json params,
              const std::stop_token& stop) {
    auto id = agent.request(method, std::move(params), stop);
    if (!id)
        return agent.ended_early(name, stop);
    while (auto incoming = agent.receive(stop)) {
        const auto& message = std::get<Json>(*incoming);
        // Nobody here can serve the agent's requests, so they are refused rather than left open
        // while it waits.
        if (is_request(message))
            ignore(agent.refuse(member(message, "id"), stop));
        if (!is_answer(message, *id))
            continue;
        if (const auto& error = member(message, "error"); !error.is_null())
            return fail("{}'s sign-in didn't finish: {}", name, error_text(error));
        return {};
    }
    return agent.ended_early(name, stop);
}

} // namespace

Result<> sign_in(const AgentCommand& command, const std::filesystem::path& folder,
                 const std::vector<std::string>& login, const OnLink& on_link, const std::stop_token& stop) {
    // `front` needs an element, and `login_of` can give an empty list.
    if (login.empty())
        return fail("{} gave an empty sign-in command", command.name);
    Command process{login.front(), {login.begin() + 1, login.end()}, command.env, folder};
    auto child = TRY(Child::start(process).context(fmt::format("couldn't start {}'s sign-in", command.name)));
    // A command that reads its input meets the end at once and doesn't wait for typing that can't
    // come.
    child.input.close();

    Guarded tail(OutputTail{lines_kept});
    std::atomic<bool> link_found = false;
    auto on_line = [&](std::string_view line) {
        tail.lock()->add(line);
        // The link is tested first, so a line without one doesn't use up the single report.
        // `exchange` then lets one of two racing threads through.
        if (auto link = first_link(line); !link.empty() && !link_found.exchange(true))
            on_link(link);
    };
    auto status = TRY(wait_while_reading(child, on_line, stop));
    // What is left of its group is the user's browser.
    child.spare_group();
    if (status.success())
        return {};
    auto said = tail.lock()->text();
    return fail("{}'s sign-in didn't finish{}{}", command.name, said.empty() ? "" : ": ", said);
}

Result<> authenticate(const AgentCommand& command, const std::filesystem::path& folder,
                      std::string_view method, const std::stop_token& stop) {
    Connection agent(TRY(Connection::start_agent(command, folder)));
    TRY(call(agent, command.name, "initialize", initialize_params(), stop));
    TRY(call(agent, command.name, "authenticate", {{"methodId", method}}, stop));
    agent.hang_up(stop);
    return {};
}

} // namespace vesk_core::acp
