// Files of one line, as the kernel's settings under /proc/sys are and as the daemon keeps their
// earlier values.
#pragma once

#include <optional>
#include <string>

namespace vpnd {

// The file's first line, without its line feed; nullopt when it cannot be read.
std::optional<std::string> firstLineOf(const std::string& path);
// Writes `text` and a line feed to `path`; false when that fails.
bool writeLine(const std::string& path, const std::string& text);

}  // namespace vpnd
