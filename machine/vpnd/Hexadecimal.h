// Bytes written as hexadecimal digits, so that no byte of a secret or a name can change what the
// file that carries it says.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vpnd {

// Two lower-case digits a byte.
std::string hexDigits(std::string_view bytes);
// The same after "0x", as charon reads a binary secret.
inline std::string hexadecimal(std::string_view bytes) { return "0x" + hexDigits(bytes); }

// The bytes a hook's hexadecimal field stands for, written as hexDigits writes them (od -tx1 in
// the hooks), or "-", the hooks' word for no bytes; nullopt for anything else.
std::optional<std::string> fromHookHexDigits(std::string_view text);

}  // namespace vpnd
