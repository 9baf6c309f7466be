#include "foundation/UserDefaults.h"

#include <iostream>

namespace foundation {

UserDefaults::UserDefaults()
    : settings_(std::make_unique<QSettings>(QStringLiteral("VPN Quillon"),
                                            QStringLiteral("VPN Quillon"))) {}

UserDefaults::UserDefaults(const std::string& filePath)
    : settings_(
          std::make_unique<QSettings>(QString::fromStdString(filePath), QSettings::IniFormat)) {}

bool UserDefaults::boolForKey(const std::string& key) const {
    return settings_->value(QString::fromStdString(key), false).toBool();
}

void UserDefaults::setBoolForKey(bool value, const std::string& key) { store(key, value); }

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    const QVariant value = settings_->value(QString::fromStdString(key));
    if (!value.isValid()) return std::nullopt;
    return value.toString().toStdString();
}

void UserDefaults::setStringForKey(const std::string& value, const std::string& key) {
    store(key, QString::fromStdString(value));
}

void UserDefaults::store(const std::string& key, const QVariant& value) {
    settings_->setValue(QString::fromStdString(key), value);
    settings_->sync();
    if (settings_->status() != QSettings::NoError) {
        std::cerr << "VPN Quillon: cannot save the preferences in "
                  << settings_->fileName().toStdString() << "; \"" << key
                  << "\" is not kept for the next launch\n";
    }
}

}  // namespace foundation
