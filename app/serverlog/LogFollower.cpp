#include "app/serverlog/LogFollower.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace serverlog {

struct LogFollower::OpenFile {
    explicit OpenFile(int descriptor) : fd(descriptor) {}
    ~OpenFile() { ::close(fd); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    const int fd;
};

namespace {

// A line longer than this is passed on in pieces; no line vpnd writes comes near it.
constexpr std::size_t kMaxLine = 64 * 1024;
// Jumps leave at most this many parts to read back; beyond it two are read as one.
constexpr std::size_t kMaxOlderParts = 16;

// Appends the lines of `text`, which begins at `at`, that a line feed ends to `lines`; what
// follows the last line feed is left in `text`.
void takeCompleteLines(std::string& text, LogPosition at, std::vector<LogLine>& lines) {
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         end = text.find('\n', start)) {
        lines.push_back({{at.file, at.offset + static_cast<off_t>(start)},
                         std::string(text, start, end - start)});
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

// Where the first line that begins inside the last `tail` bytes of a file of `size` bytes begins:
// the byte before it is a line feed.
off_t tailStart(int fd, off_t size, off_t tail) {
    if (size <= tail) return 0;
    const off_t before = size - tail - 1;
    const std::optional<std::string> head = readRange(fd, before, size);
    const std::size_t feed = head ? head->find('\n') : std::string::npos;
    return feed == std::string::npos ? size - tail : before + static_cast<off_t>(feed) + 1;
}

// What a failed stat or open of the log means for the window.
LogFollower::State stateAfter(int error) {
    return error == ENOENT ? LogFollower::State::Missing : LogFollower::State::Unreadable;
}

bool sameFile(const struct stat& file, dev_t device, ino_t inode) {
    return file.st_dev == device && file.st_ino == inode;
}

}  // namespace

LogFollower::LogFollower(std::string path, std::size_t tailBytes)
    : path_(std::move(path)), tailBytes_(tailBytes) {}

LogFollower::~LogFollower() = default;

void LogFollower::close() {
    current_.reset();
    partial_.clear();
    older_.clear();
}

LogFollower::Update LogFollower::poll() {
    struct stat named {};
    const bool exists = ::stat(path_.c_str(), &named) == 0;
    const int error = exists ? 0 : errno;
    const bool moved = current_ && (!exists || !sameFile(named, device_, inode_));
    if (moved && wasRotated()) {
        Update update;
        update.state = State::Open;
        followRotation(update);
        return update;
    }
    if (!exists) {
        close();
        Update update;
        update.state = stateAfter(error);
        update.error = error;
        return update;
    }
    // The descriptor is held open, so a file created after ours was removed cannot reuse its
    // inode: another inode, or a file shorter than what was read, is another file.
    if (moved || !current_ || named.st_size < offset_) return reopen();
    Update update;
    update.state = State::Open;
    readForward(update);
    return update;
}

bool LogFollower::wasRotated() const {
    struct stat previous {};
    return ::stat(previousPath().c_str(), &previous) == 0 && sameFile(previous, device_, inode_);
}

// The rest of the old file first, then the new one from its start, as one log.
void LogFollower::followRotation(Update& update) {
    readForward(update);
    if (!partial_.empty()) update.lines.push_back({end(), std::exchange(partial_, {})});
    struct stat named {};
    if (::stat(path_.c_str(), &named) != 0) return;  // the new file is not made yet
    current_.reset();  // the older parts that still need the old file hold it
    if (!open(update)) {
        update.restarted = true;
        close();
        return;
    }
    ++file_;
    offset_ = 0;
    readForward(update);
}

LogFollower::Update LogFollower::reopen() {
    close();
    Update update;
    update.restarted = true;
    file_ += 2;  // leaves a number for the previous file
    if (!open(update)) {
        close();
        return update;
    }
    update.state = State::Open;
    struct stat opened {};
    ::fstat(current_->fd, &opened);
    startAtTail(opened.st_size);
    readForward(update);
    return update;
}

bool LogFollower::open(Update& update) {
    // Not blocking, and then only a regular file: a pipe or a device put in the log's place would
    // hold the window up.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        update.error = errno;
    } else {
        current_ = std::make_shared<OpenFile>(fd);
        struct stat opened {};
        if (::fstat(fd, &opened) != 0) {
            update.error = errno;
        } else if (!S_ISREG(opened.st_mode)) {
            update.error = EINVAL;
        } else {
            device_ = opened.st_dev;
            inode_ = opened.st_ino;
        }
    }
    if (update.error != 0) {
        update.state = stateAfter(update.error);
        return false;
    }
    return true;
}

void LogFollower::startAtTail(off_t size) {
    offset_ = tailStart(current_->fd, size, static_cast<off_t>(tailBytes_));
    if (offset_ > 0) older_.push_back({current_, file_, 0, offset_, {}, false});
    // Further back, the previous file of a rotated log.
    const int fd = ::open(previousPath().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    auto previous = std::make_shared<OpenFile>(fd);
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        !sameFile(opened, device_, inode_) && opened.st_size > 0) {
        older_.push_back({std::move(previous), file_ - 1, 0, opened.st_size, {}, false});
    }
}

void LogFollower::readForward(Update& update) {
    const auto budget = static_cast<off_t>(4 * tailBytes_);
    struct stat now {};
    if (::fstat(current_->fd, &now) == 0 && now.st_size - offset_ > budget) {
        skipToTail(update, now.st_size);
    }
    char buffer[64 * 1024];
    off_t taken = 0;
    while (taken < budget) {
        const auto want = std::min<off_t>(static_cast<off_t>(sizeof buffer), budget - taken);
        const ssize_t got = ::pread(current_->fd, buffer, static_cast<std::size_t>(want), offset_);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        const LogPosition partialStart = end();
        offset_ += got;
        taken += got;
        partial_.append(buffer, static_cast<std::size_t>(got));
        takeCompleteLines(partial_, partialStart, update.lines);
        if (partial_.size() > kMaxLine) {
            const LogPosition pieceStart = end();
            update.lines.push_back({pieceStart, std::exchange(partial_, {})});
        }
    }
}

// Passes over all but the tail, for olderLines to give later.
void LogFollower::skipToTail(Update& update, off_t size) {
    const off_t from = end().offset;
    const off_t to = tailStart(current_->fd, size, static_cast<off_t>(tailBytes_));
    if (to <= from) return;
    if (older_.size() >= kMaxOlderParts && older_[0].number == file_ && older_[1].number == file_) {
        // Reads again what lies between the two, which gives nothing new.
        older_[1].end = older_[0].end;
        older_[1].tail = std::move(older_[0].tail);
        older_[1].tailCut = older_[0].tailCut;
        older_.pop_front();
    }
    older_.push_front({current_, file_, from, to, {}, false});
    update.skippedBytes += static_cast<std::uint64_t>(to - from);
    offset_ = to;
    partial_.clear();
}

std::optional<std::vector<LogLine>> LogFollower::olderLines(std::size_t maxBytes) {
    if (older_.empty()) return std::nullopt;
    OlderPart& part = older_.front();
    std::vector<LogLine> lines;
    const auto most = static_cast<off_t>(maxBytes);
    const off_t start = part.end - part.floor > most ? part.end - most : part.floor;
    // One byte more in front tells whether `start` begins a line.
    const off_t from = start > part.floor ? start - 1 : start;
    const std::optional<std::string> chunk = readRange(part.file->fd, from, part.end);
    if (!chunk) {
        older_.pop_front();
        return lines;
    }
    part.end = start;
    std::size_t firstLine = 0;  // where the first line that begins in the chunk starts
    if (start > part.floor) {
        const std::size_t feed = chunk->find('\n');
        if (feed == std::string::npos) {
            // All of it lies inside a line that begins further back.
            if (!part.tailCut) part.tail.insert(0, *chunk, 1);
            if (part.tail.size() > kMaxLine) {
                part.tail.clear();
                part.tailCut = true;
            }
            return lines;
        }
        firstLine = feed + 1;
    }
    // The chunk's last line goes on in the tail kept from the chunk after it; a tail that was too
    // long to keep leaves that line without its line feed, and so out.
    std::string text = chunk->substr(firstLine) + part.tail;
    takeCompleteLines(text, {part.number, from + static_cast<off_t>(firstLine)}, lines);
    part.tail = start > part.floor ? chunk->substr(1, firstLine - 1) : std::string();
    part.tailCut = false;
    if (part.end == part.floor) older_.pop_front();
    return lines;
}

void LogFollower::dropOlderThan(const LogPosition& position) {
    std::erase_if(older_, [&](OlderPart& part) {
        if (part.number != position.file) return part.number < position.file;
        part.floor = std::max(part.floor, position.offset);
        return part.end <= part.floor;
    });
}

}  // namespace serverlog
