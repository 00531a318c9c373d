// The agent's wait for the user to do something in its window. A window has at most one.
#pragma once

#include "app/core.hpp"
#include "support/channel.hpp"
#include "support/guarded.hpp"

#include <functional>

namespace vesk_app_lib::user_browse {

enum class Answer { done, closed, skipped };

class Ask {
public:
    // Calls `show`, waits, and calls `withdraw`; neither may wait. None when the token fired first. A newer
    // wait ends this one as skipped, and what that one shows is then not withdrawn.
    std::optional<Answer> wait(const std::function<void()>& show, const std::function<void()>& withdraw,
                               const std::stop_token& stop);

    // Whether a wait took the answer.
    bool answer(Answer answer);
    // Calls the `show` of the wait that is going, if one is.
    void show_again();
    bool is_waiting();

private:
    struct Wait {
        const std::function<void()>& show;
        Channel<Answer> answers;

        bool take(Answer answer);
    };

    Guarded<Wait*> current_;
};

} // namespace vesk_app_lib::user_browse
