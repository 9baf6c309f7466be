// Splits what a descriptor delivers into lines, for the daemon's log: its children's output and
// the records of its FIFOs.
#pragma once

#include <functional>
#include <string>

namespace vpnd {

class LineReader {
  public:
    using LineHandler = std::function<void(const std::string&)>;
    // `datagrams`: each read is one line, as a datagram socket delivers one message a read.
    enum class Framing { lines, datagrams };

    explicit LineReader(LineHandler onLine, Framing framing = Framing::lines)
        : onLine_(std::move(onLine)), framing_(framing) {}

    // Reads what the non-blocking `fd` holds now; answers false at its end (after handing on the
    // rest as a last line).
    bool readFrom(int fd);

  private:
    void handCompleteLines();

    LineHandler onLine_;
    Framing framing_;
    std::string pending_;
};

}  // namespace vpnd
