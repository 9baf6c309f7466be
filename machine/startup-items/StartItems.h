// Starting startup items: each item's script is run with the argument "start".
#pragma once

#include <string>

#include "machine/startup-items/StartupItems.h"

namespace startup {

// Runs the item's script with the argument "start" and waits for it to end. Logs what it started
// and how it went; false when the script could not be run or did not exit with status 0. An item
// that anyone but root could have changed is refused, and logged, without running anything.
bool startItem(const StartupItem& item);

// Starts every item installed in `folder`, in start order; an item that fails does not stop the
// ones after it. Answers how many failed.
int startInstalledItems(const std::string& folder);

}  // namespace startup
