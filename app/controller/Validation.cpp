// Validation of the settings form, and the save and reload commands built on it.
#include <arpa/inet.h>

#include <array>
#include <functional>

#include "app/controller/VPN_VantorelAppDelegate.h"

namespace {

constexpr const char* kAlertTitle = "Settings Incomplete";

}  // namespace

bool VPN_VantorelAppDelegate::isIP(const std::string& text) const {
    in_addr address{};
    return ::inet_aton(text.c_str(), &address) == 1;
}

int VPN_VantorelAppDelegate::checkFields() {
    struct FieldTest {
        toolkit::TextField* field;
        std::function<bool(const std::string&)> passes;
        const char* message;
    };
    const auto filled = [](const std::string& text) { return !text.empty(); };
    const auto address = [this](const std::string& text) { return isIP(text); };
    const auto emptyOrAddress = [this](const std::string& text) {
        return text.empty() || isIP(text);
    };
    // Nothing is trimmed: a blank is a character like any other.
    const std::array<FieldTest, 7> tests{{
        {userName, filled, "You have not entered a user name"},
        {passWord, filled, "You have not entered a password for the user"},
        {startAddress, address, "You have not entered a valid From: IP address"},
        {endAddress, address, "You have not entered a valid To: IP address"},
        {primaryDNS, address, "You have not entered a valid primary DNS server IP address"},
        {secondaryDNS, emptyOrAddress,
         "You have not entered a valid secondary DNS server IP address"},
        {sharedSecret, filled, "You have not entered a shared secret"},
    }};
    for (const FieldTest& test : tests) {
        if (!test.passes(test.field->stringValue())) {
            services_.alerts.runAlertPanel(kAlertTitle, test.message, "Ok", std::nullopt,
                                           std::nullopt);
            return 1;
        }
    }
    return 0;
}

int VPN_VantorelAppDelegate::writeConfig() {
    if (checkFields() == 1) return 1;
    saveUser();
    saveConf();
    return 0;
}

void VPN_VantorelAppDelegate::saveConfig(toolkit::Sender) {
    performUserAction(kSaveSettingsAction, [this] { writeConfig(); });
}

void VPN_VantorelAppDelegate::loadConfig(toolkit::Sender) {
    loadUser();
    loadConf();
}
