// The files being copied in right now, each with the means to stop its copy. The page shows those that wait
// for another program to let go of them, and can stop them.
#pragma once

#include "app/core.hpp"
#include "support/guarded.hpp"
#include "support/sqlite.hpp"

#include <map>
#include <stop_token>

namespace vesk_app_lib {

class Attaching {
public:
    struct Copy {
        Id id;
        std::stop_source stop;
    };

    Copy begin() {
        auto copies = copies_.lock();
        Copy copy{++copies->last, {}};
        copies->stops.emplace(copy.id, copy.stop);
        return copy;
    }

    void end(Id id) { copies_.lock()->stops.erase(id); }

    // One that has ended already is no error.
    void cancel(Id id) {
        if (auto entry = copies_.lock()->stops.extract(id))
            entry.mapped().request_stop();
    }

private:
    struct Copies {
        std::map<Id, std::stop_source> stops;
        Id last = 0;
    };
    Guarded<Copies> copies_;
};

} // namespace vesk_app_lib
