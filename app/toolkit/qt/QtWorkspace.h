// The user's desktop through Qt: web addresses open in the user's browser.
#pragma once

#include "app/toolkit/AlertPanel.h"
#include "app/toolkit/Workspace.h"

namespace toolkit {

class QtWorkspace final : public Workspace {
  public:
    // Where no browser takes an address, `alerts` show it, so that it can be copied.
    explicit QtWorkspace(AlertPanel& alerts) : alerts_(alerts) {}

    // False for an address that is not a valid URL or that no browser took.
    bool openURL(const std::string& url) override;

  private:
    AlertPanel& alerts_;
};

}  // namespace toolkit
