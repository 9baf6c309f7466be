/*
 * Sends each message to one process-wide sink when one is set, and otherwise to standard error and
 * syslog. ScopedLogSink swaps its sink in on construction and puts the previous one back on
 * destruction, so nested ones must end in the reverse order of their creation.
 */
#include "foundation/SystemLog.h"

#include <syslog.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>

namespace foundation {

namespace {

ScopedLogSink::Sink& currentSink() {
    static ScopedLogSink::Sink sink;
    return sink;
}

std::string processName() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "VPN Quillon";
    const std::string_view full(path, static_cast<std::size_t>(length));
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // text.
    return std::string(full.substr(full.find_last_of('/') + 1));
}

void writeToSystemLog(std::string_view message) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // Keeps only the part below a second: 1700000000123 gives 123.
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    static const std::string name = processName();
    // A string_view need not end in a NUL, so the precision bounds what is read.
    std::fprintf(stderr, "%s.%03d %s[%d] %.*s\n", stamp, static_cast<int>(millis), name.c_str(),
                 static_cast<int>(::getpid()), static_cast<int>(message.size()), message.data());
    ::syslog(LOG_NOTICE, "%.*s", static_cast<int>(message.size()), message.data());
}

}  // namespace

void systemLog(std::string_view message) {
    if (const auto& sink = currentSink()) {
        sink(message);
    } else {
        writeToSystemLog(message);
    }
}

ScopedLogSink::ScopedLogSink(Sink sink)
    : previous_(std::exchange(currentSink(), std::move(sink))) {}

ScopedLogSink::~ScopedLogSink() { currentSink() = std::move(previous_); }

}  // namespace foundation
