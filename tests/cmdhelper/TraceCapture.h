// The command helper's trace lines as a test sees them: captured, taken apart, and expected.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cmdhelper/ArgumentList.h"
#include "foundation/SystemLog.h"

// The four fields of "<file:method:(line)> message \t".
struct TraceFields {
    std::string file;
    std::string method;
    int line = 0;
    std::string message;
};

// nullopt when `text` is not a trace line.
std::optional<TraceFields> parseTraceLine(std::string_view text);

// A trace line by its method and message: {"-[CMDhelper moveFrom:to:]", "Move from a to b failed"}.
using TraceEntry = std::pair<std::string, std::string>;

// Collects every system-log line written while it lives.
class TraceCapture {
  public:
    TraceCapture();

    const std::vector<std::string>& lines() const { return lines_; }
    // The method and message of each line, in order; a line that is no trace line shows as
    // {"(not a trace line)", text}.
    std::vector<TraceEntry> entries() const;

  private:
    std::vector<std::string> lines_;
    foundation::ScopedLogSink sink_;
};

// The lines that runs write, as the tests expect them.
TraceEntry runCMDEntry(const std::string& command, const cmdhelper::ArgumentList& args);
TraceEntry executingEntry(const std::string& command, const cmdhelper::ArgumentList& args);
TraceEntry returnedEntry(const std::string& command, const std::string& output);
