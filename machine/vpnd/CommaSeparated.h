// A list of words as the daemon writes it into its log and into charon's configuration.
#pragma once

#include <string>
#include <vector>

namespace vpnd {

// "a, b, c"; the empty string for no item.
inline std::string commaSeparated(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty()) text += ", ";
        text += item;
    }
    return text;
}

}  // namespace vpnd
