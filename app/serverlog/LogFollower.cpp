#include "app/serverlog/LogFollower.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace serverlog {

namespace {

// A line longer than this is passed on in pieces; no line vpnd writes comes near it.
constexpr std::size_t kMaxLine = 64 * 1024;

// Appends the lines of `text` that a line feed ends to `lines`; what follows the last line feed is
// left in `text`.
void takeCompleteLines(std::string& text, std::vector<std::string>& lines) {
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         end = text.find('\n', start)) {
        lines.emplace_back(text, start, end - start);
        start = end + 1;
    }
    text.erase(0, start);
}

// The bytes of `fd` in [from, to), or fewer when the file ends sooner; nullopt on a read error.
std::optional<std::string> readRange(int fd, off_t from, off_t to) {
    std::string bytes(static_cast<std::size_t>(to - from), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + filled, bytes.size() - filled,
                                    from + static_cast<off_t>(filled));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

// What a failed stat or open of the log means for the window.
LogFollower::State stateAfter(int error) {
    return error == ENOENT ? LogFollower::State::Missing : LogFollower::State::Unreadable;
}

}  // namespace

LogFollower::LogFollower(std::string path, std::size_t tailBytes)
    : path_(std::move(path)), tailBytes_(tailBytes) {}

LogFollower::~LogFollower() { close(); }

void LogFollower::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    partial_.clear();
    olderEnd_ = 0;
    olderTail_.clear();
    olderTailCut_ = false;
}

LogFollower::Update LogFollower::poll() {
    struct stat named {};
    if (::stat(path_.c_str(), &named) != 0) {
        const int error = errno;
        close();
        Update update;
        update.state = stateAfter(error);
        update.error = error;
        return update;
    }
    // The descriptor is held open, so a file created after ours was removed cannot reuse its
    // inode: another inode, or a file shorter than what was read, is another file.
    if (fd_ < 0 || named.st_dev != device_ || named.st_ino != inode_ || named.st_size < offset_) {
        return reopen();
    }
    Update update;
    update.state = State::Open;
    readForward(update);
    return update;
}

LogFollower::Update LogFollower::reopen() {
    close();
    Update update;
    update.restarted = true;
    // Not blocking, and then only a regular file: a pipe or a device put in the log's place would
    // hold the window up.
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat opened {};
    if (fd_ < 0 || ::fstat(fd_, &opened) != 0) {
        update.error = errno;
    } else if (!S_ISREG(opened.st_mode)) {
        update.error = EINVAL;
    }
    if (update.error != 0) {
        update.state = stateAfter(update.error);
        close();
        return update;
    }
    update.state = State::Open;
    device_ = opened.st_dev;
    inode_ = opened.st_ino;
    offset_ = 0;
    const auto tail = static_cast<off_t>(tailBytes_);
    if (opened.st_size > tail) {
        // Start at the first line that begins inside the tail: the byte before it is a line feed.
        offset_ = opened.st_size - tail - 1;
        const std::optional<std::string> head = readRange(fd_, offset_, opened.st_size);
        const std::size_t feed = head ? head->find('\n') : std::string::npos;
        offset_ = feed == std::string::npos ? opened.st_size - tail
                                            : offset_ + static_cast<off_t>(feed) + 1;
    }
    olderEnd_ = offset_;
    readForward(update);
    return update;
}

void LogFollower::readForward(Update& update) {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::pread(fd_, buffer, sizeof buffer, offset_);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        offset_ += got;
        partial_.append(buffer, static_cast<std::size_t>(got));
        takeCompleteLines(partial_, update.lines);
        if (partial_.size() > kMaxLine) update.lines.push_back(std::exchange(partial_, {}));
    }
}

std::optional<std::vector<std::string>> LogFollower::olderLines(std::size_t maxBytes) {
    if (fd_ < 0 || olderEnd_ == 0) return std::nullopt;
    const off_t start =
        olderEnd_ > static_cast<off_t>(maxBytes) ? olderEnd_ - static_cast<off_t>(maxBytes) : 0;
    // One byte more in front tells whether `start` begins a line.
    const std::optional<std::string> chunk = readRange(fd_, start > 0 ? start - 1 : 0, olderEnd_);
    if (!chunk) return std::nullopt;
    olderEnd_ = start;

    std::vector<std::string> lines;
    std::size_t firstLine = 0;  // where the first line that begins in the chunk starts
    if (start > 0) {
        const std::size_t feed = chunk->find('\n');
        if (feed == std::string::npos) {
            // All of it lies inside a line that begins further back.
            if (!olderTailCut_) olderTail_.insert(0, *chunk, 1);
            if (olderTail_.size() > kMaxLine) {
                olderTail_.clear();
                olderTailCut_ = true;
            }
            return lines;
        }
        firstLine = feed + 1;
    }
    // The chunk's last line goes on in the tail kept from the chunk after it; a tail that was too
    // long to keep leaves that line without its line feed, and so out.
    std::string text = chunk->substr(firstLine) + olderTail_;
    takeCompleteLines(text, lines);
    olderTail_ = start > 0 ? chunk->substr(1, firstLine - 1) : std::string();
    olderTailCut_ = false;
    return lines;
}

}  // namespace serverlog
