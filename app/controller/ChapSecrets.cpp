#include "app/controller/ChapSecrets.h"

#include <algorithm>

namespace {

bool isControl(unsigned char character) { return character < 0x20 || character == 0x7f; }

// Characters that end, quote, escape or comment out a word for pppd. Bytes from 0x80 up (the
// UTF-8 of non-ASCII text) are ordinary to it.
bool meansSomethingToPppd(unsigned char character) {
    return isControl(character) || character == ' ' || character == '"' || character == '\'' ||
           character == '\\' || character == '#';
}

void appendOctalEscape(std::string& word, unsigned char character) {
    word += '\\';
    word += static_cast<char>('0' + ((character >> 6) & 7));
    word += static_cast<char>('0' + ((character >> 3) & 7));
    word += static_cast<char>('0' + (character & 7));
}

}  // namespace

std::string chapSecretsWord(std::string_view text) {
    const bool plain = !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
        return meansSomethingToPppd(static_cast<unsigned char>(c));
    });
    if (plain) return std::string(text);

    std::string word = "\"";
    for (const char c : text) {
        const auto character = static_cast<unsigned char>(c);
        if (isControl(character)) {
            appendOctalEscape(word, character);
        } else {
            if (c == '"' || c == '\\') word += '\\';
            word += c;
        }
    }
    word += '"';
    return word;
}

std::string chapSecretsLine(std::string_view user, std::string_view password) {
    return chapSecretsWord(user) + " * " + chapSecretsWord(password) + " *";
}
