// The state that the commands, the URI schemes and the background work share. Each member is fixed after
// start-up, has a lock of its own, or guards itself. No lock is held together with another, nor while waiting
// for the network, a child, a dialog or the user.
#pragma once

#include "agents/runtime.hpp"
#include "app/agents/checking.hpp"
#include "app/agents/connecting.hpp"
#include "app/attaching.hpp"
#include "app/browser.hpp"
#include "app/core.hpp"
#include "app/research/running.hpp"
#include "app/user_browse/bridge.hpp"
#include "model/paths.hpp"
#include "sources/listing_source.hpp"
#include "store/db.hpp"
#include "store/photos.hpp"
#include "support/guarded.hpp"
#include "support/tasks.hpp"

namespace vesk_app_lib {

struct AppState {
    AppState(Paths folders, Db database) : paths(std::move(folders)), db(std::move(database)) {}

    const Paths paths;
    Guarded<Db> db;
    const Photos photos{paths.photos_dir()};
    const std::shared_ptr<sources::PageLoader> browser = std::make_shared<AppBrowser>();
    // Replaced whole, never edited: work on a copy.
    Guarded<sources::SourceList> sources;
    // Null when it could not start; research runs then go without a browser.
    std::unique_ptr<user_browse::Bridge> bridge;

    const runtime::Runtime runtime{paths};
    Connecting connecting;
    Checking checking;
    Attaching attaching;
    RunningRuns runs;

    std::atomic<bool> rechecking = false;
    std::atomic<bool> backing_up = false;
    // Exports and imports wait their turn here. The one lock under which another, that of `db`, is taken.
    std::mutex transferring;

    // Whatever goes on in the background; stopped when the application quits. It stands last, so that every
    // task has ended before another member does.
    Tasks tasks;
};

} // namespace vesk_app_lib
