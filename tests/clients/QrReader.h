// Reads QR codes back with zbar (zbar-tools' zbarimg), a reader independent of the library that
// draws them: the bytes they hold, exactly.
#pragma once

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "app/clients/QrCode.h"

namespace clienttest {

// The bytes of the one QR code in the image at `path`; nullopt when none is found.
inline std::optional<std::string> readQrImage(const std::string& path) {
    const std::string command = "zbarimg --quiet --raw -Sbinary '" + path + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string bytes;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        bytes.append(buffer, got);
    }
    if (::pclose(pipe) != 0) return std::nullopt;
    return bytes;
}

// `code` as a greyscale PGM image, four modules of margin, four pixels a module.
inline void writeQrImage(const clients::QrCode& code, const std::string& path) {
    constexpr int kScale = 4;
    constexpr int kMargin = 4;
    const int side = (code.width + 2 * kMargin) * kScale;
    std::ofstream image(path, std::ios::binary);
    image << "P5\n" << side << ' ' << side << "\n255\n";
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int moduleX = x / kScale - kMargin;
            const int moduleY = y / kScale - kMargin;
            const bool inside =
                moduleX >= 0 && moduleY >= 0 && moduleX < code.width && moduleY < code.width;
            image.put(inside && code.dark(moduleX, moduleY) ? '\0' : '\xff');
        }
    }
}

}  // namespace clienttest
