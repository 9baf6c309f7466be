#include "machine/vpnd/LineReader.h"

#include <unistd.h>

#include <cerrno>

namespace vpnd {

bool LineReader::readFrom(int fd) {
    char buffer[4096];
    for (;;) {
        const ssize_t received = ::read(fd, buffer, sizeof buffer);
        if (received > 0) {
            pending_.append(buffer, static_cast<std::size_t>(received));
            if (framing_ == Framing::datagrams && pending_.back() != '\n') pending_ += '\n';
            handCompleteLines();
            continue;
        }
        if (received < 0 && errno == EINTR) continue;
        if (received < 0 && errno == EAGAIN) return true;
        if (!pending_.empty()) onLine_(pending_);
        pending_.clear();
        return false;
    }
}

void LineReader::handCompleteLines() {
    std::size_t start = 0;
    for (auto end = pending_.find('\n'); end != std::string::npos;
         end = pending_.find('\n', start)) {
        onLine_(pending_.substr(start, end - start));
        start = end + 1;
    }
    pending_.erase(0, start);
    // A runaway line without an end is handed on in pieces rather than held without bound.
    if (pending_.size() > 8192) {
        onLine_(pending_);
        pending_.clear();
    }
}

}  // namespace vpnd
