#include "app/user_browse/ask.hpp"

namespace vesk_app_lib::user_browse {
namespace {

using Answers = Channel<Answer>;

// Only the first answer gets through.
bool deliver(const std::shared_ptr<Answers>& answers, Answer answer) {
    if (!answers || !answers->send(answer))
        return false;
    answers->close();
    return true;
}

} // namespace

std::optional<Answer> Ask::wait(const std::function<void()>& show, const std::function<void()>& withdraw,
                                const std::stop_token& stop) {
    auto answers = std::make_shared<Answers>();
    {
        auto current = current_.lock();
        deliver(std::exchange(*current, answers), Answer::skipped);
        show();
    }
    auto answer = answers->receive(stop);

    auto current = current_.lock();
    if (*current == answers) {
        current->reset();
        withdraw();
    }
    // An answer that was taken at the last moment still counts: its giver was told so.
    return answer ? answer : answers->receive(stop);
}

bool Ask::answer(Answer answer) {
    return deliver(*current_.lock(), answer);
}

} // namespace vesk_app_lib::user_browse
