// Runs one /bin/sh line, with the user's rights or with administrator rights.
#pragma once

#include <optional>
#include <string>

#include "exec/auth/AuthorizationServices.h"

namespace exec {

// "/bin/sh" "-c" `line`, its standard output read to the end and decoded as UTF-8. nullopt when the
// shell cannot be started, its output cannot be read or is not valid UTF-8. The exit status is not
// looked at.
std::optional<std::string> runShellLineAsUser(const std::string& line);

// The same line run through `authorization` with administrator rights. The output is read with
// fgets in pieces of at most 999 bytes and joined whole. `status` receives the status of the
// authorization call; when it is not 0 nothing is read and the result is nullopt.
std::optional<std::string> runShellLineWithPrivileges(AuthorizationServices& services,
                                                      AuthorizationRef authorization,
                                                      const std::string& line, OSStatus& status);

}  // namespace exec
