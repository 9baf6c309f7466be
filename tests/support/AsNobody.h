// Runs a check with the rights of the unprivileged user "nobody", in a forked child: the tests run
// as root, who may read, write and search any folder.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace testsupport {

// The check's answer as the child gave it; false also when the child could not become nobody.
inline bool checkAsNobody(const std::function<bool()>& check) {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) return false;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testsupport
