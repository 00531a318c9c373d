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
    Recital(std::string_view input, const acp::AgentCommand& agent)
        : lines_(split_lines(input)), agent_(agent) {}

    Result<int> request(std::string_view, Json, const std::stop_token&) override { return ++requests_; }
    Result<> notify(std::string_view, Json, const std::stop_token&) override { return {}; }
    // An answer may carry what the agent offered.
    Result<> answer(const Json&, Json result, const std::stop_token&) override {
        expect_valid_json(SortedJson(result));
        return {};
    }
    Result<> refuse(const Json&, const std::stop_token&) override { return {}; }

    std::optional<acp::Incoming> receive(const std::stop_token& stop) override {
        if (auto wish = take_wish())
            return acp::Incoming(std::in_place_type<acp::Control>, std::move(*wish));
        // Read as the connection reads them, as far as the session reads; lines that are no message are
        // passed over.
        while (!stop.stop_requested() && next_ < lines_.size())
            if (auto message = acp::message_in(lines_[next_++])) {
                expect_valid_json(acp::auth_methods(member(*message, "result"), agent_));
                return acp::Incoming(std::in_place_type<Json>, std::move(*message));
            }
        return std::nullopt;
    }
    void interject(acp::Control control) override { wishes_.lock()->push_back(std::move(control)); }

    acp::Leftovers hang_up(const std::stop_token&) override { return {}; }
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

    std::vector<std::string_view> lines_;
    const acp::AgentCommand& agent_;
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
    Recital recital(input, agent);
    ignore(acp::run_with(recital, {.agent = agent, .prompt = "Go"}, on_event, nullptr, {}));
}

} // namespace vesk_core
