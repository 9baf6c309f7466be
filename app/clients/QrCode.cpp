#include "app/clients/QrCode.h"

#include <qrencode.h>

#include <memory>

namespace clients {

std::optional<QrCode> encodeQrCode(std::string_view text) {
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> encoded(
        QRcode_encodeData(static_cast<int>(text.size()),
                          reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!encoded) return std::nullopt;
    QrCode code;
    code.width = encoded->width;
    const auto count =
        static_cast<std::size_t>(encoded->width) * static_cast<std::size_t>(encoded->width);
    code.modules.reserve(count);
    // The lowest bit of each module's byte tells dark from light.
    for (std::size_t i = 0; i < count; ++i) code.modules.push_back((encoded->data[i] & 1) != 0);
    return code;
}

}  // namespace clients
