// Follows a log file as it grows, from its last lines on: new lines as they are written, a
// bounded amount at each look, the older part (and the previous file of a rotated log) on demand,
// and the file followed again when it is rotated, or removed and created anew.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/serverlog/LogPosition.h"

namespace serverlog {

struct LogLine {
    LogPosition position;
    std::string text;  // without its line feed

    bool operator==(const LogLine&) const = default;
};

class LogFollower {
  public:
    enum class State { Missing, Unreadable, Open };

    struct Update {
        State state = State::Missing;
        // A file was opened in place of another one, or of none: the lines shown before are not
        // the file's. A rotation is no restart: the new file goes on from the old one.
        bool restarted = false;
        std::vector<LogLine> lines;  // complete lines, oldest first
        // Bytes passed over to catch up with a log that grows faster than it is read; their lines
        // are given later by olderLines.
        std::uint64_t skippedBytes = 0;
        int error =
            0;  // errno when the file cannot be read; EINVAL for one that is no regular file
    };

    // `tailBytes` bounds what is read of a file's existing content when it is opened; each look
    // reads at most four times that, and jumps to the tail when the file is further ahead.
    explicit LogFollower(std::string path, std::size_t tailBytes = 64 * 1024);
    ~LogFollower();
    LogFollower(const LogFollower&) = delete;
    LogFollower& operator=(const LogFollower&) = delete;

    const std::string& path() const { return path_; }
    // Where the rotated log's previous file lies: the path with ".1" after it.
    std::string previousPath() const { return path_ + ".1"; }

    // Looks at the file: the lines written since the last look (at the first look, or when the
    // file was replaced or cut short, the lines of its tail).
    Update poll();

    // The complete lines of up to `maxBytes` of what was not given yet: the part before the lines
    // given so far, back to the start of the previous file, and what a jump passed over; newest
    // part first, each chunk's lines oldest first. nullopt once everything has been given. After
    // many jumps, lines given between two of them may come again.
    std::optional<std::vector<LogLine>> olderLines(std::size_t maxBytes);
    // Gives nothing older than `position` any more.
    void dropOlderThan(const LogPosition& position);
    // Where the next line read forwards will begin.
    LogPosition end() const { return {file_, offset_ - static_cast<off_t>(partial_.size())}; }

  private:
    struct OpenFile;
    // A stretch of a file to give backwards, from `end` down to `floor` (where a line begins).
    struct OlderPart {
        std::shared_ptr<OpenFile> file;
        std::uint64_t number = 0;
        off_t floor = 0;
        off_t end = 0;
        std::string tail;      // from `end` to the end of the line it falls in
        bool tailCut = false;  // that line was too long to keep
    };

    void close();
    Update reopen();
    bool wasRotated() const;
    void followRotation(Update& update);
    // Opens the file at the path; false with the update's state and error set when it cannot.
    bool open(Update& update);
    // Starts reading at the first line of the tail and keeps the part before it for olderLines.
    void startAtTail(off_t size);
    void readForward(Update& update);
    void skipToTail(Update& update, off_t size);

    std::string path_;
    std::size_t tailBytes_;
    std::shared_ptr<OpenFile> current_;
    std::uint64_t file_ = 1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    off_t offset_ = 0;             // where the next forward read starts
    std::string partial_;          // a last line not yet ended by a line feed
    std::deque<OlderPart> older_;  // newest first
};

}  // namespace serverlog
