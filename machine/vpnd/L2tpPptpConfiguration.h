// The configurations of xl2tpd (as an L2TP network server) and pptpd: each hands its share of
// the range to the clients and runs pppd with its service's options file.
#pragma once

#include <string>

#include "machine/vpnd/RuntimeLayout.h"
#include "machine/vpnd/ServicePlan.h"

namespace vpnd {

std::string xl2tpdConf(const RuntimeLayout& layout, const ServicePlan& l2tp);

// pptpd names a range by its last byte alone ("10.0.0.2-9"), so a pool that crosses a byte
// boundary is written as several ranges.
std::string pptpdConf(const RuntimeLayout& layout, const ServicePlan& pptp);

}  // namespace vpnd
