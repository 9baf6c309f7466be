// The user's desktop through Qt: web addresses open in the user's browser.
#pragma once

#include "app/toolkit/Workspace.h"

namespace toolkit {

class QtWorkspace final : public Workspace {
  public:
    // False for an address that is not a valid URL or that no browser took.
    bool openURL(const std::string& url) override;
};

}  // namespace toolkit
