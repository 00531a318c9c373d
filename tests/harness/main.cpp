#include <glib.h>
#include <gmock/gmock.h>

#include <csignal>

int main(int argc, char** argv) {
    // Tests talk to loopback only, whatever proxy the desktop names.
    g_setenv("GIO_USE_PROXY_RESOLVER", "dummy", true);
    g_setenv("GIO_USE_VFS", "local", true);
    g_log_set_always_fatal(G_LOG_LEVEL_CRITICAL);
    std::signal(SIGPIPE, SIG_IGN);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
