// The alert that says administrator rights cannot be had, and why: once for each thing the user
// does, as the first administrator line that cannot be run ends it.
#pragma once

#include <string>

#include "app/toolkit/AlertPanel.h"

namespace toolkit {

class RightsUnavailableAlert {
  public:
    explicit RightsUnavailableAlert(AlertPanel& alerts) : alerts_(alerts) {}

    void show(const std::string& why);

  private:
    AlertPanel& alerts_;
};

}  // namespace toolkit
