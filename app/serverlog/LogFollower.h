// Follows a log file as it grows, from its last lines on: new lines as they are written, the
// older part on demand, and the file followed again when it is removed and created anew.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace serverlog {

class LogFollower {
  public:
    enum class State { Missing, Unreadable, Open };

    struct Update {
        State state = State::Missing;
        // A file was opened in place of another one, or of none: the lines shown before are not
        // the file's.
        bool restarted = false;
        std::vector<std::string> lines;  // complete lines, oldest first, without line feeds
        int error =
            0;  // errno when the file cannot be read; EINVAL for one that is no regular file
    };

    // `tailBytes` bounds what is read of a file's existing content when it is opened.
    explicit LogFollower(std::string path, std::size_t tailBytes = 64 * 1024);
    ~LogFollower();
    LogFollower(const LogFollower&) = delete;
    LogFollower& operator=(const LogFollower&) = delete;

    const std::string& path() const { return path_; }

    // Looks at the file: the lines written since the last look (at the first look, or when the
    // file was replaced or cut short, the lines of its tail).
    Update poll();

    // The complete lines of up to `maxBytes` of the file before the lines given so far, oldest
    // first; nullopt once the start of the file has been given. Each call goes further back.
    std::optional<std::vector<std::string>> olderLines(std::size_t maxBytes);

  private:
    void close();
    Update reopen();
    void readForward(Update& update);

    std::string path_;
    std::size_t tailBytes_;
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    off_t offset_ = 0;     // where the next forward read starts
    std::string partial_;  // a last line not yet ended by a line feed

    off_t olderEnd_ = 0;         // the older lines end here
    std::string olderTail_;      // from olderEnd_ to the end of the line it falls in
    bool olderTailCut_ = false;  // that line was too long to keep
};

}  // namespace serverlog
