// Modal alert panels.
#pragma once

#include <optional>
#include <string>

namespace toolkit {

inline constexpr int NSAlertDefaultReturn = 1;
inline constexpr int NSAlertAlternateReturn = 0;
inline constexpr int NSAlertOtherReturn = -1;

class AlertPanel {
  public:
    virtual ~AlertPanel() = default;
    // NSRunAlertPanel: blocks until a button is pressed; an absent title gives no button. Returns
    // NSAlertDefaultReturn, NSAlertAlternateReturn or NSAlertOtherReturn.
    virtual int runAlertPanel(const std::string& title, const std::string& message,
                              const std::optional<std::string>& defaultButton,
                              const std::optional<std::string>& alternateButton,
                              const std::optional<std::string>& otherButton) = 0;
};

}  // namespace toolkit
