// A recording authorization that also runs each line for real (the tests run as root inside the
// sandbox machine), so a test sees both the lines and their effects.
#pragma once

#include <functional>
#include <string>

#include "exec/ShellRunners.h"
#include "exec/auth/RecordingAuthorization.h"

namespace testsupport {

// Runs every "/bin/sh -c LINE" for which `runs(line)` is true and answers its output; the others
// are recorded and answered with no output.
inline exec::RecordingAuthorization::Responder runningForReal(
    std::function<bool(const std::string& line)> runs = {}) {
    return [runs](const exec::RecordingAuthorization::Invocation& invocation) {
        exec::RecordingAuthorization::Reply reply;
        const std::string& line = invocation.arguments.back();
        if (!runs || runs(line)) reply.output = exec::runShellLineAsUser(line).value_or("");
        return reply;
    };
}

}  // namespace testsupport
