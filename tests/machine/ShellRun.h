// Running shell lines and waiting for processes in the machine parts' tests, with deadlines so that
// a fault shows as a failure instead of a hang.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

namespace machine_test {

using namespace std::chrono_literals;

struct ShellRun {
    bool outputEnded;    // end of file was read from the shell's standard output in time
    std::string output;  // what was read
    int status;          // the shell's wait status
};

// Runs "/bin/sh -c `line`" and reads its standard output until end of file, for `patience` at
// most, then waits for the shell.
ShellRun runShell(const std::string& line, std::chrono::milliseconds patience = 10s);

// The exit code in a wait status; -1 when the process did not exit normally.
int exitCode(int status);

// Makes this process the reaper of its orphaned descendants (a detached daemon among them), so
// that the tests can wait for them and see how they ended.
void adoptOrphans();

// The wait status of `pid`, a child or an orphan that this process adopts (see adoptOrphans), once
// it has ended; nullopt when that has not happened within `patience`.
std::optional<int> waitForEnd(pid_t pid, std::chrono::milliseconds patience = 10s);

// True once no process `pid` is left (it has ended and been reaped, by whichever process);
// false when it is still there after `patience`.
bool waitUntilGone(pid_t pid, std::chrono::milliseconds patience = 10s);

}  // namespace machine_test
