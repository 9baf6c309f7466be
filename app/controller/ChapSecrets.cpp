#include "app/controller/ChapSecrets.h"

#include <algorithm>

#include "foundation/OctalEscape.h"

namespace {

// Characters that end, quote, escape or comment out a word for pppd. Bytes from 0x80 up (the
// UTF-8 of non-ASCII text) are ordinary to it.
bool meansSomethingToPppd(unsigned char character) {
    return foundation::isControlByte(character) || character == ' ' || character == '"' ||
           character == '\'' || character == '\\' || character == '#';
}

}  // namespace

std::string chapSecretsWord(std::string_view text) {
    const bool plain = !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
        return meansSomethingToPppd(static_cast<unsigned char>(c));
    });
    return plain ? std::string(text) : foundation::quotedWord(text);
}

std::string chapSecretsLine(std::string_view user, std::string_view password) {
    return chapSecretsWord(user) + " * " + chapSecretsWord(password) + " *";
}
