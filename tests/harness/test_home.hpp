// A fresh VESK_HOME with its database open.
#pragma once

#include "harness/expect.hpp"
#include "harness/temp_dir.hpp"
#include "model/paths.hpp"
#include "model/research.hpp"
#include "store/db.hpp"

namespace vesk_core {

struct TestHome {
    TempDir folder;
    Paths paths{folder.path(), folder.path()};
    Db db = must(Db::open(paths.database()));
};

} // namespace vesk_core
