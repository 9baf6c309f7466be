// The log lines in which the daemon says what it serves.
#pragma once

#include <string>
#include <vector>

#include "machine/vpnd/DaemonStart.h"

namespace vpnd {

// One line per service (its kind, address range, DNS servers and search domains), then one
// naming the account. No password or shared secret is among them.
std::vector<std::string> servingReport(const Served& served);

}  // namespace vpnd
