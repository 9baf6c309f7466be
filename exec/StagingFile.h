// Private staging folders, in which the user writes a file that is then installed as root.
#pragma once

#include <optional>
#include <string>

namespace exec {

// Creates a new folder with mode 700 under a unique, unpredictable name in the user's temporary
// folder ($TMPDIR, else /tmp), exclusively, and returns the path of `fileName` inside it. The file
// itself is not created. nullopt when the folder cannot be made.
std::optional<std::string> makeStagingFile(const std::string& fileName);

// Removes the staging file if it is still there, then its folder. A piece already gone is no error.
void removeStagingFile(const std::string& stagingPath);

}  // namespace exec
