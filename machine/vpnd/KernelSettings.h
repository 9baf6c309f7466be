// The kernel settings that serving changes, their values before kept in the runtime folder, so
// that a stop, the guardian of a killed daemon or the next start puts them back: IPv4
// forwarding, on so that clients reach the server's network, and the first port a plain user may
// bind, raised past L2TP's, which xl2tpd shares with any socket that asks for it (SO_REUSEADDR):
// no plain user's socket can then take L2TP datagrams meant for xl2tpd.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "machine/vpnd/RuntimeLayout.h"

namespace vpnd {

class KernelSettings {
  public:
    // The values before, one a setting, as a killed daemon kept them (absent when none was).
    using Kept = std::vector<std::optional<std::string>>;

    explicit KernelSettings(const RuntimeLayout& layout) : layout_(layout) {}

    // What a killed daemon kept in the runtime folder; read before the folder is made anew.
    static Kept keptIn(const RuntimeLayout& layout);
    // Puts back what a killed daemon kept.
    static void restoreKept(const RuntimeLayout& layout);

    // Changes every setting for serving, keeping its value before (that of a start before a
    // killed daemon, when one was kept) to put back.
    void change(const Kept& keptByKilledDaemon);
    void restore();

  private:
    const RuntimeLayout& layout_;
    Kept before_;
};

}  // namespace vpnd
