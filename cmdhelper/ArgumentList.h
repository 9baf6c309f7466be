// The argument list of a program run: its C argument vector and its text in trace lines.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cmdhelper {

// The arguments of a program, in order; an absent list and an empty one both mean no arguments.
using ArgumentList = std::optional<std::vector<std::string>>;

// The vector handed to the platform: one C string per argument, then a null entry. It points into
// `arguments`, which must outlive it. nullopt when an argument holds a byte outside 7-bit ASCII or
// a NUL byte: such an argument has no 7-bit C string, and the program must not be run with fewer
// arguments than it was given.
std::optional<std::vector<char*>> asciiArgumentVector(const ArgumentList& arguments);

// "(\n    a,\n    b\n)" for the list {a, b}, "(\n)" for an empty one, "(null)" for an absent one;
// each argument is written as it is.
std::string argumentListText(const ArgumentList& arguments);

}  // namespace cmdhelper
