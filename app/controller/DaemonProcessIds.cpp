#include "app/controller/DaemonProcessIds.h"

#include <algorithm>

namespace {

bool isProcessId(std::string_view line) {
    return !line.empty() && line.size() <= 10 && line.front() != '0' &&
           std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

ProcessIds keepProcessIds(std::string_view listing) {
    ProcessIds result;
    while (!listing.empty()) {
        const std::size_t end = listing.find('\n');
        const std::string_view line = listing.substr(0, end);
        if (isProcessId(line)) {
            if (!result.words.empty()) result.words += ' ';
            result.words += line;
        } else {
            ++result.dropped;
        }
        listing.remove_prefix(end == std::string_view::npos ? listing.size() : end + 1);
    }
    return result;
}
