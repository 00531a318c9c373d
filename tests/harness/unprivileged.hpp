// Being refused access to a file, also when the tests run as root.
#pragma once

#include "harness/expect.hpp"
#include "support/files.hpp"

#include <sys/fsuid.h>
#include <unistd.h>

namespace vesk_core {

// Permissions do not bind root, so this thread acts as another user, to whom the folder is handed.
class Unprivileged {
public:
    explicit Unprivileged(const fs::path& folder) {
        if (geteuid() != 0)
            return;
        constexpr uid_t nobody = 65534;
        EXPECT_EQ(lchown(folder.c_str(), nobody, nobody), 0);
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            EXPECT_EQ(lchown(entry.path().c_str(), nobody, nobody), 0);
        setfsuid(nobody);
    }
    ~Unprivileged() { setfsuid(geteuid()); }
};

} // namespace vesk_core
