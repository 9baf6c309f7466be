// A QR code of a text, drawn by libqrencode: its square of dark and light modules.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace clients {

struct QrCode {
    int width = 0;              // modules on a side
    std::vector<bool> modules;  // row by row, true for dark

    bool dark(int x, int y) const {
        return modules[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)];
    }
};

// The text's bytes as they are (UTF-8), with medium error correction; nullopt when they do not
// fit in a QR code.
std::optional<QrCode> encodeQrCode(std::string_view text);

}  // namespace clients
