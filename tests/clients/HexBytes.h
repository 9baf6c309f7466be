// Bytes as two lower-case hexadecimal digits each, as the tests hand them to an independent
// reader or compare them with what one printed.
#pragma once

#include <cstdio>
#include <string>

namespace clienttest {

inline std::string hexBytes(const std::string& bytes) {
    std::string text;
    for (const char c : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
        text += pair;
    }
    return text;
}

}  // namespace clienttest
