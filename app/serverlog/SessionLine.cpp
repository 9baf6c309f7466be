#include "app/serverlog/SessionLine.h"

#include <algorithm>
#include <cctype>

#include "foundation/OctalEscape.h"

namespace serverlog {

namespace {

// Reads a line from left to right; each step consumes what it matched, or fails and leaves the
// line as it is.
class LineReader {
  public:
    explicit LineReader(std::string_view line) : rest_(line) {}

    bool literal(std::string_view text) {
        if (!rest_.starts_with(text)) return false;
        rest_.remove_prefix(text.size());
        return true;
    }

    // "YYYY-MM-DD HH:MM:SS": digits where the pattern has a 'd'.
    std::optional<std::string_view> timestamp() {
        constexpr std::string_view pattern = "dddd-dd-dd dd:dd:dd";
        if (rest_.size() < pattern.size()) return std::nullopt;
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            const bool digit = std::isdigit(static_cast<unsigned char>(rest_[i])) != 0;
            if (pattern[i] == 'd' ? !digit : rest_[i] != pattern[i]) return std::nullopt;
        }
        return take(pattern.size());
    }

    bool digits() {
        const auto end = std::find_if(rest_.begin(), rest_.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) == 0;
        });
        const auto count = static_cast<std::size_t>(end - rest_.begin());
        if (count == 0) return false;
        rest_.remove_prefix(count);
        return true;
    }

    // `name` "=" and a word of printable ASCII without blanks.
    std::optional<std::string_view> field(std::string_view name) {
        if (!rest_.starts_with(name) || rest_.substr(name.size()).substr(0, 1) != "=") {
            return std::nullopt;
        }
        const std::string_view value = rest_.substr(name.size() + 1);
        const auto end =
            std::find_if(value.begin(), value.end(), [](char c) { return c <= ' ' || c >= 0x7f; });
        const auto length = static_cast<std::size_t>(end - value.begin());
        if (length == 0) return std::nullopt;
        rest_.remove_prefix(name.size() + 1);
        return take(length);
    }

    // A double-quoted word: \" for ", \\ for \, a backslash and three octal digits for any other
    // byte; every byte below 0x20 and 0x7f must come escaped.
    std::optional<std::string> quotedWord() {
        if (!rest_.starts_with('"')) return std::nullopt;
        std::string word;
        std::size_t i = 1;
        while (i < rest_.size() && rest_[i] != '"') {
            const auto byte = static_cast<unsigned char>(rest_[i]);
            if (foundation::isControlByte(byte)) return std::nullopt;
            if (byte != '\\') {
                word += rest_[i++];
                continue;
            }
            const std::string_view escape = rest_.substr(i + 1, 3);
            if (escape.starts_with('"') || escape.starts_with('\\')) {
                word += escape[0];
                i += 2;
            } else if (escape.size() == 3 && isOctal(escape[0]) && escape[0] <= '3' &&
                       isOctal(escape[1]) && isOctal(escape[2])) {
                word += static_cast<char>((escape[0] - '0') * 64 + (escape[1] - '0') * 8 +
                                          (escape[2] - '0'));
                i += 4;
            } else {
                return std::nullopt;
            }
        }
        if (i == rest_.size()) return std::nullopt;
        rest_.remove_prefix(i + 1);
        return word;
    }

    bool atEnd() const { return rest_.empty(); }

  private:
    static bool isOctal(char c) { return c >= '0' && c <= '7'; }

    std::string_view take(std::size_t length) {
        const std::string_view taken = rest_.substr(0, length);
        rest_.remove_prefix(length);
        return taken;
    }

    std::string_view rest_;
};

// Reads the prefix vpnd writes before every message: "YYYY-MM-DD HH:MM:SS vpnd[PID]: ".
std::optional<std::string_view> readPrefix(LineReader& reader) {
    const auto since = reader.timestamp();
    if (!since || !reader.literal(" vpnd[") || !reader.digits() || !reader.literal("]: ")) {
        return std::nullopt;
    }
    return since;
}

}  // namespace

bool isServerMark(std::string_view line) {
    LineReader reader(line);
    if (!readPrefix(reader)) return false;
    return (reader.literal("server starting") || reader.literal("server stopped")) &&
           reader.atEnd();
}

std::optional<SessionEvent> parseSessionLine(std::string_view line) {
    LineReader reader(line);
    const auto since = readPrefix(reader);
    if (!since) return std::nullopt;
    SessionEvent event;
    if (reader.literal("session up: ")) {
        event.up = true;
    } else if (!reader.literal("session down: ")) {
        return std::nullopt;
    }
    const auto interface = reader.field("interface");
    if (!interface || !reader.literal(" ")) return std::nullopt;
    const auto service = reader.field("service");
    if (!service || (*service != "L2TP" && *service != "PPTP" && *service != "IKEv2") ||
        !reader.literal(" ")) {
        return std::nullopt;
    }
    const auto client = reader.field("client");
    if (!client || !reader.literal(" ")) return std::nullopt;
    const auto address = reader.field("address");
    if (!address || !reader.literal(" account=")) return std::nullopt;
    auto account = reader.quotedWord();
    if (!account || !reader.atEnd()) return std::nullopt;
    event.session = {std::string(*interface), std::string(*service), std::string(*client),
                     std::string(*address),   std::move(*account),   std::string(*since)};
    return event;
}

}  // namespace serverlog
