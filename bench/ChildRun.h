// Runs a program to its exit, its standard output read to the end, and times it.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct ChildRun {
    double secondsToEndOfOutput;  // from the start of the program to the end of its output
    double secondsToExit;         // from the start of the program to its exit
    long peakResidentKilobytes;   // the program's peak resident memory
    std::string output;           // what it wrote to its standard output
};

// `command` is the program's path and its arguments; `environment` a null-terminated vector, this
// process's own when null. Throws std::runtime_error when the program cannot be started or does
// not exit with status 0.
ChildRun runToExit(const std::vector<std::string>& command, char* const* environment = nullptr);

}  // namespace bench
