// Makes any text one word to /bin/sh.
#pragma once

#include <string>
#include <string_view>

namespace exec {

// The value between single quotes, each single quote in it written as '\''. The shell reads the
// result as exactly one word equal to the value, whatever characters it holds.
std::string shellQuote(std::string_view value);

}  // namespace exec
