// The order in which startup items start: each after the installed items that provide what it
// requires.
#pragma once

#include <vector>

#include "machine/startup-items/StartupItems.h"

namespace startup {

// Keeps the given order (that of the names, as installedStartupItems gives them) but moves each
// item behind the items that provide one of its requirements. A requirement that no installed item
// provides (such as "Network", which the system itself brings up) holds from the start. Items that
// require each other in a circle start in the given order.
std::vector<StartupItem> startOrder(std::vector<StartupItem> items);

}  // namespace startup
