// Screens a binary property list for what libplist 2.2 cannot parse safely, before it parses it.
#pragma once

#include <cstdint>
#include <string_view>

namespace foundation {

// False for a binary property list ("bplist00") that libplist would turn into more than
// `maxNodes` nodes (objects shared by reference are expanded into copies, so a small file can
// stand for an exponential tree), whose objects refer to each other in a cycle, that holds a
// string or key with a NUL character (libplist aborts on reading one), or that is malformed in a
// way this check cannot follow. True otherwise.
bool binaryPropertyListIsSafeToParse(std::string_view bytes, std::uint64_t maxNodes);

}  // namespace foundation
