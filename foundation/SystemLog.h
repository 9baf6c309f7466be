// The system log: one time-stamped "name[pid] message" line on standard error and in syslog(3).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace foundation {

// Writes one line to the system log. The message is written as it is: it is never a format.
void systemLog(std::string_view message);

// While it lives, every systemLog line goes to `sink` instead of the system log (for tests).
class ScopedLogSink {
  public:
    using Sink = std::function<void(std::string_view message)>;
    explicit ScopedLogSink(Sink sink);
    ~ScopedLogSink();
    ScopedLogSink(const ScopedLogSink&) = delete;
    ScopedLogSink& operator=(const ScopedLogSink&) = delete;

  private:
    Sink previous_;
};

}  // namespace foundation
