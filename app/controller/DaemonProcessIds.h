// Keeps only the lines of a process listing that are process ids of the daemon, before they reach
// a shell.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

struct ProcessIds {
    std::string words;        // the daemon's ids in their order, separated by one blank
    std::size_t dropped = 0;  // lines that were not a process id
    std::string leftAlone;    // ids of processes that are not the daemon, the same way
};

// A process id line is a decimal number without a leading zero (so never 0, which would signal
// the whole process group) of at most ten digits, followed by a line feed or the end of the text.
// Of those, `isDaemon` tells which are the daemon's.
ProcessIds keepProcessIds(std::string_view listing,
                          const std::function<bool(std::string_view processId)>& isDaemon);
