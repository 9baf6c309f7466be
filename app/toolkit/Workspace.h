// The user's desktop: opening a web address in the user's browser.
#pragma once

#include <string>

namespace toolkit {

class Workspace {
  public:
    virtual ~Workspace() = default;
    // False when the address could not be handed to a browser.
    virtual bool openURL(const std::string& url) = 0;
};

}  // namespace toolkit
