// The daemon's runtime folder: made afresh, root only (mode 700), at each start, so that what a
// killed daemon left there (keys, sockets, pid files) is gone; removed when it stops.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace vpnd {

class RuntimeFolder {
  public:
    // Removes what is at `path` and makes the folder; throws std::system_error when it cannot.
    explicit RuntimeFolder(std::string path);

    // Writes a file with `mode` (it is never readable by others while being written).
    void writeFile(const std::string& file, std::string_view contents, mode_t mode) const;
    // Makes `link`, a symbolic link to `target`; throws std::system_error when it cannot.
    void link(const std::string& target, const std::string& link) const;
    // Makes a FIFO, mode 600, and answers a descriptor that reads it and never sees its end.
    int makeFifo(const std::string& file) const;

    // Removes the folder and all it holds.
    void remove() const { removeFolder(path_); }
    static void removeFolder(const std::string& path);

  private:
    std::string path_;
};

}  // namespace vpnd
