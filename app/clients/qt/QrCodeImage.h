// A QR code drawn as an image a phone's camera reads: black modules on white, with the quiet zone
// around them that readers need.
#pragma once

#include <QImage>

#include "app/clients/QrCode.h"

namespace clients {

QImage qrCodeImage(const QrCode& code, int modulePixels);

}  // namespace clients
