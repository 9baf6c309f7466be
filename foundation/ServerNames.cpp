#include "foundation/ServerNames.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace foundation {

namespace {

constexpr std::size_t kLongestName = 253;
constexpr std::size_t kLongestLabel = 63;

bool isIPv4(std::string_view name) {
    in_addr address{};
    return ::inet_pton(AF_INET, std::string(name).c_str(), &address) == 1;
}

bool isLabel(std::string_view label) {
    if (label.empty() || label.size() > kLongestLabel || label.front() == '-' ||
        label.back() == '-') {
        return false;
    }
    return std::ranges::all_of(label, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x80 && (std::isalnum(byte) || c == '-');
    });
}

bool isDnsName(std::string_view name) {
    if (name.empty() || name.size() > kLongestName) return false;
    std::string_view last;
    for (std::size_t start = 0;;) {
        const std::size_t dot = name.find('.', start);
        last = name.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (!isLabel(last)) return false;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return !std::ranges::all_of(last, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool isServerName(std::string_view name) { return isIPv4(name) || isDnsName(name); }

bool sameServerName(std::string_view left, std::string_view right) {
    return std::ranges::equal(left, right, [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

ServerNameLines serverNameLines(std::string_view text) {
    ServerNameLines lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line(text.substr(start, end - start));
        start = end + 1;
        if (line.empty()) continue;
        if (isServerName(line)) {
            lines.names = withServerName(std::move(lines.names), line);
        } else {
            lines.refused.push_back(line);
        }
    }
    return lines;
}

std::string serverNamesText(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += name + '\n';
    return text;
}

std::vector<std::string> withServerName(std::vector<std::string> names, const std::string& added) {
    const bool known = std::ranges::any_of(
        names, [&](const std::string& name) { return sameServerName(name, added); });
    if (!known) names.push_back(added);
    return names;
}

}  // namespace foundation
