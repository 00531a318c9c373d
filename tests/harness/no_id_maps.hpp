// A system that lets a user namespace be made but its id maps not be written, as Ubuntu's rule for
// unprivileged user namespaces does, for what one thread starts: a Landlock domain that refuses writes under
// /proc, and allows them everywhere else.
#pragma once

#include "harness/expect.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace vesk_core {

template <typename Function>
void without_id_maps(Function&& function) {
    std::thread([&] {
        landlock_ruleset_attr handled{.handled_access_fs = LANDLOCK_ACCESS_FS_WRITE_FILE};
        int rules = static_cast<int>(syscall(SYS_landlock_create_ruleset, &handled, sizeof handled, 0));
        ASSERT_GE(rules, 0) << std::strerror(errno);
        DIR* root = opendir("/");
        ASSERT_TRUE(root);
        while (auto* entry = readdir(root)) {
            if (entry->d_name[0] == '.' || std::strcmp(entry->d_name, "proc") == 0)
                continue;
            landlock_path_beneath_attr allowed{.allowed_access = LANDLOCK_ACCESS_FS_WRITE_FILE,
                                               .parent_fd =
                                                   openat(dirfd(root), entry->d_name, O_PATH | O_CLOEXEC)};
            if (allowed.parent_fd < 0)
                continue;
            syscall(SYS_landlock_add_rule, rules, LANDLOCK_RULE_PATH_BENEATH, &allowed, 0);
            close(allowed.parent_fd);
        }
        closedir(root);
        // Root may restrict itself without giving up what set-user-ID programs gain.
        if (geteuid() != 0) {
            ASSERT_EQ(prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0), 0);
        }
        ASSERT_EQ(syscall(SYS_landlock_restrict_self, rules, 0), 0) << std::strerror(errno);
        close(rules);
        function();
    }).join();
}

} // namespace vesk_core
