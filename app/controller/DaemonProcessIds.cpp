#include "app/controller/DaemonProcessIds.h"

#include <algorithm>

namespace {

bool isProcessId(std::string_view line) {
    return !line.empty() && line.size() <= 10 && line.front() != '0' &&
           std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void appendWord(std::string& words, std::string_view word) {
    if (!words.empty()) words += ' ';
    words += word;
}

}  // namespace

ProcessIds keepProcessIds(std::string_view listing,
                          const std::function<bool(std::string_view processId)>& isDaemon) {
    ProcessIds result;
    while (!listing.empty()) {
        const std::size_t end = listing.find('\n');
        const std::string_view line = listing.substr(0, end);
        if (!isProcessId(line)) {
            ++result.dropped;
        } else {
            appendWord(isDaemon(line) ? result.words : result.leftAlone, line);
        }
        listing.remove_prefix(end == std::string_view::npos ? listing.size() : end + 1);
    }
    return result;
}
