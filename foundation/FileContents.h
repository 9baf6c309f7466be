// Whole-file reads and atomic writes with the caller's own rights.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// The bytes of a regular file, or nullopt when it cannot be opened or read.
std::optional<std::string> contentsOfFile(const std::string& path);

// The bytes read from the descriptor `fd` until its end (a file, a pipe), or nullopt on a read
// error.
std::optional<std::string> readToEnd(int fd);

// Who may read a file that is written: anyone the umask lets (0666 less the umask, a new file's
// ordinary mode), or its owner alone (0600, for a file that holds a secret).
enum class FileAccess { Ordinary, OwnerOnly };

// Writes `bytes` to `path` through a temporary file in the same folder that then replaces the
// path, as a Cocoa atomic write does. The new file has the mode of `access` from its creation on,
// whatever the file it replaces had. False when any step fails; no temporary file is left behind.
bool writeFileAtomically(const std::string& path, std::string_view bytes,
                         FileAccess access = FileAccess::Ordinary);

}  // namespace foundation
