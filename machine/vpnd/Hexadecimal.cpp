#include "machine/vpnd/Hexadecimal.h"

namespace vpnd {

std::string hexDigits(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        text += kDigits[value >> 4];
        text += kDigits[value & 0xf];
    }
    return text;
}

}  // namespace vpnd
