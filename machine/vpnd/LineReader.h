// Splits what a descriptor delivers into lines, for the daemon's log: its children's output and
// the records of its FIFOs.
#pragma once

#include <functional>
#include <string>

namespace vpnd {

class LineReader {
  public:
    using LineHandler = std::function<void(const std::string&)>;

    explicit LineReader(LineHandler onLine) : onLine_(std::move(onLine)) {}

    // Reads what the non-blocking `fd` holds now; answers false at its end (after handing on the
    // rest as a last line).
    bool readFrom(int fd);

  private:
    void handCompleteLines();

    LineHandler onLine_;
    std::string pending_;
};

}  // namespace vpnd
