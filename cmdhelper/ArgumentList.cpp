/*
 * Turns an optional list of strings into a null-terminated pointer array, or into bracketed text.
 */
#include "cmdhelper/ArgumentList.h"

#include <algorithm>

namespace cmdhelper {

namespace {

bool isSevenBitAsciiWithoutNul(const std::string& argument) {
    return std::all_of(argument.begin(), argument.end(), [](char c) {
        // Through unsigned char, since a signed char of 0x80 or more would be negative and pass
        // the upper bound.
        const auto byte = static_cast<unsigned char>(c);
        return byte != 0 && byte < 0x80;
    });
}

}  // namespace

// The pointers refer into `arguments`, which must outlive the result unchanged. One unfit argument
// rejects the whole list.
std::optional<std::vector<char*>> asciiArgumentVector(const ArgumentList& arguments) {
    std::vector<char*> vector;
    if (arguments) {
        for (const std::string& argument : *arguments) {
            if (!isSevenBitAsciiWithoutNul(argument)) return std::nullopt;
            vector.push_back(const_cast<char*>(argument.c_str()));
        }
    }
    vector.push_back(nullptr);
    return vector;
}

std::string argumentListText(const ArgumentList& arguments) {
    if (!arguments) return "(null)";
    std::string text = "(";
    const char* separator = "\n    ";
    for (const std::string& argument : *arguments) {
        text += separator;
        text += argument;
        // The list {a, b} reads "(\n    a,\n    b\n)", an empty one "(\n)".
        separator = ",\n    ";
    }
    return text + "\n)";
}

}  // namespace cmdhelper
