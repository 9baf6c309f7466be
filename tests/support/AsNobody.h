// Runs a check with the rights of the unprivileged user "nobody", in a forked child: the tests run
// as root, who may read, write and search any folder.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace testsupport {

// The check started with nobody's rights in a forked child, whose exit status is its answer: 0
// for true, 1 for false, 2 when it could not become nobody. -1 when no child started. For a check
// that needs this process to go on meanwhile, such as serving a socket.
inline pid_t startAsNobody(const std::function<bool()>& check) {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) return -1;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    return child;
}

// The check's answer as the child gave it; false also when the child could not become nobody.
inline bool checkAsNobody(const std::function<bool()>& check) {
    const pid_t child = startAsNobody(check);
    if (child < 0) return false;
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testsupport
