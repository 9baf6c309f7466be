// File tests made with the rights of the running process.
#pragma once

#include <string>

namespace foundation {

// True when any entry (folder, plain file or other) exists at `path`. A symbolic link is
// followed, so a link whose target is missing counts as absent, and so does an entry inside a
// folder that the process may not search.
bool fileExistsAtPath(const std::string& path);

}  // namespace foundation
