// Serving for real: the daemons started, supervised and stopped, and what they need put in place
// and taken away again.
#pragma once

#include "machine/vpnd/DaemonLog.h"
#include "machine/vpnd/DaemonSignals.h"
#include "machine/vpnd/DaemonStart.h"
#include "machine/vpnd/Detach.h"

namespace vpnd {

// Generates the daemons' files in `runtimeFolder`, starts charon (when L2TP is served), xl2tpd,
// pptpd and the DNS add-on's named, announces `readiness` once all of them are ready, and serves
// until a stop signal (0) or until one of them ends (EX_SOFTWARE; the others are then stopped).
// A start that fails is logged with "cannot start: ..." and answered with a non-zero status.
// IKEv2's certificates are kept in `stateFolder`.
int serveVpn(const Served& served, const std::string& runtimeFolder, const std::string& stateFolder,
             const DaemonLog& log, const DaemonSignals& signals, ReadinessNotice& readiness);

}  // namespace vpnd
