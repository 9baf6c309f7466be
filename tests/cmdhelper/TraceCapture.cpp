/*
 * Takes system-log lines apart and builds the entries that tests expect. A capture stores each
 * line through its sink, and entries() later parses them down to method and message, so file name
 * and line number stay out of those comparisons. The entry builders repeat the helper's wording
 * and must change with it.
 */
#include "TraceCapture.h"

#include <charconv>

std::optional<TraceFields> parseTraceLine(std::string_view text) {
    static constexpr std::string_view kEnd = " \t";
    if (!text.starts_with('<') || !text.ends_with(kEnd)) return std::nullopt;
    text.remove_prefix(1);
    text.remove_suffix(kEnd.size());

    TraceFields fields;
    const auto fileEnd = text.find(':');
    const auto methodEnd = text.find("]:(");
    if (fileEnd == std::string_view::npos || methodEnd == std::string_view::npos) {
        return std::nullopt;
    }
    fields.file = text.substr(0, fileEnd);
    // The method has colons of its own, so its end is found by "]:(". In "A.cpp:-[C m:n:]:(12)>
    // hi" the marks are at 5 and 14, which gives nine characters, "-[C m:n:]", with the bracket
    // kept.
    fields.method = text.substr(fileEnd + 1, methodEnd + 1 - (fileEnd + 1));

    const std::string_view rest = text.substr(methodEnd + 3);
    const auto [numberEnd, error] =
        std::from_chars(rest.data(), rest.data() + rest.size(), fields.line);
    const std::string_view afterNumber =
        rest.substr(static_cast<std::size_t>(numberEnd - rest.data()));
    if (error != std::errc{} || !afterNumber.starts_with(")> ")) return std::nullopt;
    fields.message = afterNumber.substr(3);
    return fields;
}

TraceCapture::TraceCapture()
    : sink_([this](std::string_view line) { lines_.emplace_back(line); }) {}

std::vector<TraceEntry> TraceCapture::entries() const {
    std::vector<TraceEntry> entries;
    for (const std::string& line : lines_) {
        if (const auto fields = parseTraceLine(line)) {
            entries.emplace_back(fields->method, fields->message);
        } else {
            entries.emplace_back("(not a trace line)", line);
        }
    }
    return entries;
}

TraceEntry runCMDEntry(const std::string& command, const cmdhelper::ArgumentList& args) {
    return {"-[CMDhelper runCMD:withArgs:]",
            "RunCMD " + command + " arguments: " + cmdhelper::argumentListText(args)};
}

TraceEntry executingEntry(const std::string& command, const cmdhelper::ArgumentList& args) {
    return {"-[CMDhelper runCMDAsRoot:withArgs:]",
            "Executing " + command + " as root with args " + cmdhelper::argumentListText(args)};
}

TraceEntry returnedEntry(const std::string& command, const std::string& output) {
    return {"-[CMDhelper runCMDAsRoot:withArgs:]", "RunCMD: " + command + " returned " + output};
}
