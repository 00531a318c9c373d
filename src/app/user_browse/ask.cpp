#include "app/user_browse/ask.hpp"

namespace vesk_app_lib::user_browse {

// Only the first answer gets through.
bool Ask::Wait::take(Answer answer) {
    bool taken = answers.send(answer);
    answers.close();
    return taken;
}

std::optional<Answer> Ask::wait(const std::function<void()>& show, const std::function<void()>& withdraw,
                                const std::stop_token& stop) {
    Wait wait{show};
    {
        auto current = current_.lock();
        if (auto* replaced = std::exchange(*current, &wait))
            replaced->take(Answer::skipped);
        show();
    }
    auto answer = wait.answers.receive(stop);

    auto current = current_.lock();
    if (*current == &wait) {
        *current = nullptr;
        withdraw();
    }
    // An answer that was taken at the last moment still counts: its giver was told so.
    return answer ? answer : wait.answers.receive(stop);
}

bool Ask::answer(Answer answer) {
    auto current = current_.lock();
    return *current && (*current)->take(answer);
}

bool Ask::is_waiting() {
    return *current_.lock() != nullptr;
}

void Ask::show_again() {
    if (auto current = current_.lock(); *current)
        (*current)->show();
}

} // namespace vesk_app_lib::user_browse
