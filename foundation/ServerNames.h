// The names a client may dial the server by that its certificate can carry, and the file of the
// administrator's own such names, one a line, that the server adds to its machine's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// An IPv4 address in dotted decimal, or a DNS name: labels of 1 to 63 letters, digits and
// hyphens, none starting or ending with a hyphen, joined by single dots, 253 bytes at most, the
// last label not all digits (which would read as an address). Nothing else reaches a certificate.
bool isServerName(std::string_view name);

// Whether two server names are the same name: DNS names are compared without regard to case.
bool sameServerName(std::string_view left, std::string_view right);

struct ServerNameLines {
    std::vector<std::string> names;    // the lines that are server names, each once, in order
    std::vector<std::string> refused;  // the other non-empty lines
};

// The lines of a server names file, read as `isServerName` allows them.
ServerNameLines serverNameLines(std::string_view text);

// `names` as the file holds them, one a line.
std::string serverNamesText(const std::vector<std::string>& names);

// `names` with `added` after them when it is not already among them.
std::vector<std::string> withServerName(std::vector<std::string> names, const std::string& added);

}  // namespace foundation
