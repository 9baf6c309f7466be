// The application's user defaults: its preferences, kept between launches.
#pragma once

#include <QSettings>

#include <memory>
#include <optional>
#include <string>

namespace foundation {

class UserDefaults {
  public:
    // The current user's preferences for this application.
    UserDefaults();
    // Preferences kept in the given file (tests, or a second profile).
    explicit UserDefaults(const std::string& filePath);

    // False for an absent key.
    bool boolForKey(const std::string& key) const;
    // Stored at once, so the value is found again at the next launch; a failure to store it is
    // reported on standard error.
    void setBoolForKey(bool value, const std::string& key);
    // nullopt for an absent key.
    std::optional<std::string> stringForKey(const std::string& key) const;
    void setStringForKey(const std::string& value, const std::string& key);

  private:
    void store(const std::string& key, const QVariant& value);

    std::unique_ptr<QSettings> settings_;
};

}  // namespace foundation
