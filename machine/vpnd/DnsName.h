// Whether a text is a DNS name that may go into a certificate or a charon attribute as it is.
#pragma once

#include <string_view>

namespace vpnd {

// Letters, digits, '-' and '.', not starting with '-' or '.', at most 253 bytes, and not an IPv4
// address (which the tools would read as one).
bool isDnsName(std::string_view name);

}  // namespace vpnd
