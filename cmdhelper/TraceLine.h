// The command helper's trace line in the system log: "<file:method:(line)> message \t".
#pragma once

#include <source_location>
#include <string_view>

namespace cmdhelper {

// Writes `message` as the trace line of `methodName` (such as "-[CMDhelper runCMD:withArgs:]"),
// naming the source file (without its folders) and the line of the statement at `where`: by
// default the caller's. The message is written as it is, never read as a format.
void writeTraceLine(std::string_view methodName, std::string_view message,
                    std::source_location where = std::source_location::current());

}  // namespace cmdhelper
