#include "app/toolkit/qt/PlatformNoise.h"

#include <QString>
#include <QtGlobal>

#include <array>

namespace toolkit {

namespace {

// Limits of a platform plugin that the application does not depend on.
constexpr std::array kNoise{
    "This plugin does not support propagateSizeHints()",
};

QtMessageHandler previousHandler = nullptr;

void filterMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    for (const char* noise : kNoise) {
        if (message == QLatin1String(noise)) return;
    }
    previousHandler(type, context, message);
}

}  // namespace

void silencePlatformNoise() {
    QtMessageHandler installed = qInstallMessageHandler(filterMessage);
    if (installed != filterMessage) previousHandler = installed;
}

}  // namespace toolkit
