// Whether a startup item is root's alone: what runs as root at boot must be changeable by root
// only.
#pragma once

#include <optional>
#include <string>

namespace startup {

// Why the item in `itemFolder` cannot be trusted, as the end of a log line that begins with the
// offending path: the folder or anything in it is not owned by root, is writable by its group or
// by others, or is a symbolic link (which could lead anywhere). None when the item is root's.
std::optional<std::string> untrustedPart(const std::string& itemFolder);

}  // namespace startup
