// Writing a control byte into a one-line text as a backslash and three octal digits ("\012"),
// the escape pppd's word reader and our log readers understand.
#pragma once

#include <string>
#include <string_view>

namespace foundation {

// The bytes that cannot stand as themselves in a one-line text: below 0x20, and DEL.
inline bool isControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

inline void appendOctalEscape(std::string& text, unsigned char byte) {
    text += '\\';
    text += static_cast<char>('0' + ((byte >> 6) & 7));
    text += static_cast<char>('0' + ((byte >> 3) & 7));
    text += static_cast<char>('0' + (byte & 7));
}

// `text` in double quotes, as one word: a backslash before each " and \, control bytes as octal
// escapes, every other byte as it is.
inline std::string quotedWord(std::string_view text) {
    std::string word = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (isControlByte(byte)) {
            appendOctalEscape(word, byte);
        } else {
            if (c == '"' || c == '\\') word += '\\';
            word += c;
        }
    }
    return word + '"';
}

}  // namespace foundation
