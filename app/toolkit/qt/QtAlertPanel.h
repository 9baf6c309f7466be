// Modal alert panels as Qt message boxes.
#pragma once

#include "app/toolkit/AlertPanel.h"

namespace toolkit {

class QtAlertPanel final : public AlertPanel {
  public:
    // The title in bold above the message, beside the application's icon; modal to the active
    // window, else to the shown main window, and centred on it. The default button is the one
    // Return presses; Escape presses the alternate button, or the only button when there is one.
    int runAlertPanel(const std::string& title, const std::string& message,
                      const std::optional<std::string>& defaultButton,
                      const std::optional<std::string>& alternateButton,
                      const std::optional<std::string>& otherButton) override;
};

}  // namespace toolkit
