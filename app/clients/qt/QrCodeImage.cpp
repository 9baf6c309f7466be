#include "app/clients/qt/QrCodeImage.h"

#include <QPainter>

namespace clients {

namespace {

// Modules of light margin on each side, as the QR code standard asks.
constexpr int kQuietModules = 4;

}  // namespace

QImage qrCodeImage(const QrCode& code, int modulePixels) {
    const int side = (code.width + 2 * kQuietModules) * modulePixels;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code.width; ++y) {
        for (int x = 0; x < code.width; ++x) {
            if (!code.dark(x, y)) continue;
            painter.fillRect((x + kQuietModules) * modulePixels, (y + kQuietModules) * modulePixels,
                             modulePixels, modulePixels, Qt::black);
        }
    }
    return image;
}

}  // namespace clients
