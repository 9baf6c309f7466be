// A folder of X sockets of this process's own, for an X server a test starts.
#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <filesystem>

namespace testsupport {

// The machine shares the host's X socket folder but not the host's /tmp, where X servers keep
// their display locks: an X server started in here could choose a display number in use outside
// and replace that server's socket. This process and its children get a socket folder of their
// own instead, in a mount namespace of their own. True when it worked.
inline bool usePrivateXSocketFolder() {
    constexpr const char* kFolder = "/tmp/.X11-unix";
    std::error_code ignored;
    std::filesystem::create_directories(kFolder, ignored);
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("tmpfs", kFolder, "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") == 0;
}

}  // namespace testsupport
