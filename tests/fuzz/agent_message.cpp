// Everything an agent prints during a run, as the session reads it: each line of the input is one message.
#include "agents/acp/probe.hpp"
#include "agents/acp/run.hpp"
#include "fuzz/fuzzer.hpp"
#include "support/guarded.hpp"

#include <deque>

namespace vesk_core {
namespace {

// Recites the input whatever it is sent, as an agent that had its say written in advance would.
class Recital final : public acp::Peer {
public:
    explicit Recital(std::vector<Json> messages) : messages_(std::move(messages)) {}

    Result<int> request(std::string_view, Json params, const std::stop_token&) override {
        expect_valid_json(SortedJson(params));
        return ++requests_;
    }
    Result<> notify(std::string_view, Json params, const std::stop_token&) override {
        expect_valid_json(SortedJson(params));
        return {};
    }
    Result<> answer(const Json&, Json result, const std::stop_token&) override {
        expect_valid_json(SortedJson(result));
        return {};
    }
    Result<> refuse(const Json&, const std::stop_token&) override { return {}; }

    std::optional<acp::Incoming> receive(const std::stop_token& stop) override {
        if (auto wish = take_wish())
            return acp::Incoming(std::in_place_type<acp::Control>, std::move(*wish));
        if (stop.stop_requested() || next_ == messages_.size())
            return std::nullopt;
        return acp::Incoming(std::in_place_type<Json>, std::move(messages_[next_++]));
    }
    void interject(acp::Control control) override { wishes_.lock()->push_back(std::move(control)); }

    void hang_up(const std::stop_token&) override {}
    Failure ended_early(std::string_view name, const std::stop_token&) override {
        return fail("{} exited unexpectedly", name);
    }

private:
    std::optional<acp::Control> take_wish() {
        auto wishes = wishes_.lock();
        if (wishes->empty())
            return std::nullopt;
        auto wish = std::move(wishes->front());
        wishes->pop_front();
        return wish;
    }

    std::vector<Json> messages_;
    std::size_t next_ = 0;
    int requests_ = 0;
    Guarded<std::deque<acp::Control>> wishes_;
};

} // namespace

void fuzz(std::string_view input) {
    const acp::AgentCommand agent{.name = "Agent", .program = "agent", .mode = "plan", .model = "large"};
    auto on_event = [](const acp::Event& event) {
        std::visit([](const auto& each) { expect_valid_json(each); }, event);
    };
    // Read as the connection reads them; lines that are no message are passed over.
    std::vector<Json> messages;
    for (auto line : split_lines(input))
        if (auto message = acp::message_in(line)) {
            expect_valid_json(acp::auth_methods(member(*message, "result"), agent));
            messages.push_back(std::move(*message));
        }
    Recital recital(std::move(messages));
    Channel<acp::Control> controls;
    ignore(acp::run_with(recital, {.agent = agent, .prompt = "Go"}, on_event, controls, {}));
}

} // namespace vesk_core
