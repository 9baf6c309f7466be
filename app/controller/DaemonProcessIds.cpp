#include "app/controller/DaemonProcessIds.h"

#include <algorithm>

namespace {

bool isProcessId(std::string_view line) {
    return !line.empty() && line.size() <= 10 && line.front() != '0' &&
           std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

ProcessIdLines keepProcessIdLines(std::string_view listing) {
    ProcessIdLines result;
    while (!listing.empty()) {
        const std::size_t end = listing.find('\n');
        const std::size_t length = end == std::string_view::npos ? listing.size() : end + 1;
        const std::string_view line = listing.substr(0, length);
        const std::string_view id = line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
        if (isProcessId(id)) {
            result.kept += line;
        } else {
            ++result.dropped;
        }
        listing.remove_prefix(length);
    }
    return result;
}
