// Runs a shell command line through popen(3), independently of the code under test, and gives
// back what it wrote to its standard output.
#pragma once

#include <stdio.h>
#include <sys/wait.h>

#include <string>

namespace testsupport {

struct CommandResult {
    std::string output;
    int exitStatus = -1;
};

inline CommandResult runCommand(const std::string& line) {
    CommandResult result;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    std::size_t received;
    while ((received = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, received);
    }
    const int status = ::pclose(pipe);
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace testsupport
