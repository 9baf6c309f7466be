// Keeps only the lines of a process listing that are process ids, before they reach a shell.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct ProcessIds {
    std::string words;        // the ids in their order, separated by one blank
    std::size_t dropped = 0;  // lines that were not a process id
};

// A process id line is a decimal number without a leading zero (so never 0, which would signal
// the whole process group) of at most ten digits, followed by a line feed or the end of the text.
ProcessIds keepProcessIds(std::string_view listing);
