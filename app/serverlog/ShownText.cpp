#include "app/serverlog/ShownText.h"

#include "foundation/OctalEscape.h"

namespace serverlog {

namespace {

// The length of the UTF-8 sequence at the start of `text` and its code point; 0 when it is none
// (cut short, overlong, a surrogate or beyond U+10FFFF).
std::size_t decodeUtf8(std::string_view text, char32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead >= 0xc0 && lead < 0xe0) {
        length = 2, codePoint = lead & 0x1f, least = 0x80;
    } else if (lead >= 0xe0 && lead < 0xf0) {
        length = 3, codePoint = lead & 0x0f, least = 0x800;
    } else if (lead >= 0xf0 && lead < 0xf8) {
        length = 4, codePoint = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xc0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (next & 0x3f);
    }
    const bool surrogate = codePoint >= 0xd800 && codePoint <= 0xdfff;
    return codePoint < least || surrogate || codePoint > 0x10ffff ? 0 : length;
}

bool breaksOrTurnsText(char32_t c) {
    return (c >= 0x80 && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f || c == 0x2028 ||
           c == 0x2029 || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

void appendEscaped(std::string& shown, std::string_view bytes) {
    for (const char byte : bytes)
        foundation::appendOctalEscape(shown, static_cast<unsigned char>(byte));
}

}  // namespace

std::string shownText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        const auto lead = static_cast<unsigned char>(text[0]);
        std::size_t length = 1;
        if (lead < 0x80) {
            if (foundation::isControlByte(lead)) {
                appendEscaped(shown, text.substr(0, 1));
            } else {
                shown += text[0];
            }
        } else {
            char32_t codePoint = 0;
            length = decodeUtf8(text, codePoint);
            if (length == 0) {
                length = 1;
                appendEscaped(shown, text.substr(0, 1));
            } else if (breaksOrTurnsText(codePoint)) {
                appendEscaped(shown, text.substr(0, length));
            } else {
                shown += text.substr(0, length);
            }
        }
        text.remove_prefix(length);
    }
    return shown;
}

}  // namespace serverlog
