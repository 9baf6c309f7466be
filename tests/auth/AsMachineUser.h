// Users of the sandbox machine for the polkit tests, and running a piece of a test as one of them.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/Command.h"

namespace authtest {

struct MachineUser {
    std::string name;
    std::string password;
};

// Adds `user` to the machine (whose /etc is the machine's own copy), in group admin when asked.
// True when it worked.
inline bool addMachineUser(const MachineUser& user, bool administrator) {
    const std::string add = "useradd --create-home --shell /bin/sh " +
                            std::string(administrator ? "--groups admin " : "") + user.name;
    const std::string password = "echo '" + user.name + ":" + user.password + "' | chpasswd";
    return testsupport::runCommand(add + " && " + password).exitStatus == 0;
}

// Gives this process the rights of `name`, its groups included, for good. False when it cannot.
inline bool becomeMachineUser(const std::string& name) {
    const passwd* entry = ::getpwnam(name.c_str());
    if (entry == nullptr) return false;
    const uid_t uid = entry->pw_uid;
    const gid_t gid = entry->pw_gid;
    return ::initgroups(name.c_str(), gid) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
}

// What a scenario observed, by name; the test asserts on it in the test's own process.
using Observations = std::map<std::string, std::string>;

// Runs `scenario` in a forked child with the rights of `name` (its groups included), and gives
// back what it observed. Keys are single words. `started`, when given, is called in the test's
// process with the child's pid and a descriptor on which the child's `announce` lines arrive,
// before the child is waited for. The entry "failure" tells that the child could not run the
// scenario.
inline Observations runAsMachineUser(
    const std::string& name,
    const std::function<void(Observations&,
                             const std::function<void(const std::string&)>& announce)>& scenario,
    const std::function<void(pid_t child, int announcements)>& started = {}) {
    if (::getpwnam(name.c_str()) == nullptr) return {{"failure", "no user " + name}};
    int results[2];
    int announcements[2];
    if (::pipe(results) != 0 || ::pipe(announcements) != 0) return {{"failure", "no pipe"}};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(results[0]);
        ::close(announcements[0]);
        if (!becomeMachineUser(name)) ::_exit(3);
        Observations seen;
        scenario(seen, [&](const std::string& line) {
            const std::string text = line + "\n";
            [[maybe_unused]] auto written = ::write(announcements[1], text.data(), text.size());
        });
        std::string report;
        for (const auto& [key, value] : seen) {
            report += key + " " + std::to_string(value.size()) + " " + value + "\n";
        }
        [[maybe_unused]] auto written = ::write(results[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(results[1]);
    ::close(announcements[1]);
    if (started) started(child, announcements[0]);
    ::close(announcements[0]);
    std::string report;
    char buffer[4096];
    ssize_t received;
    while ((received = ::read(results[0], buffer, sizeof buffer)) > 0)
        report.append(buffer, received);
    ::close(results[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    Observations seen;
    std::istringstream entries(report);
    std::string key;
    std::size_t size = 0;
    while (entries >> key >> size && entries.get() == ' ') {
        std::string value(size, '\0');
        entries.read(value.data(), static_cast<std::streamsize>(size));
        seen[key] = value;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        seen["failure"] = "the child did not end well";
    return seen;
}

}  // namespace authtest
