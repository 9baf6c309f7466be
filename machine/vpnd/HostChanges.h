// What serving changes on the machine, and puts back when it stops: vpnd's filter (VpnFilter.h),
// IPv4 forwarding, so that clients reach the server's network, and the IPSec entries charon puts
// in the kernel.
#pragma once

#include <optional>
#include <string>

#include "machine/vpnd/RuntimeLayout.h"
#include "machine/vpnd/ShortCommand.h"
#include "machine/vpnd/VpnFilter.h"

namespace vpnd {

class HostChanges {
  public:
    explicit HostChanges(const RuntimeLayout& layout) : layout_(layout) {}

    // Starts installing the filter in the background (nft takes longer than most daemons to be
    // ready), so that what needs no filter starts meanwhile. Throws std::runtime_error when the
    // filter's rules cannot be written.
    void beginFilter(FilteredServices services);
    // Waits until the filter is in place; throws std::runtime_error when it cannot be installed:
    // nothing is then served.
    void completeFilter();
    // Turns IPv4 forwarding on, keeping its earlier value (that of a start before a killed
    // daemon, when one was kept) to put back.
    void forwardIPv4(const std::optional<std::string>& keptByKilledDaemon);
    void restore();

    // What a killed daemon changed, put back from what it kept in the runtime folder: the
    // forwarding value, the filter, the IPSec entries.
    static void undoForKilledServer(const RuntimeLayout& layout);

    // The forwarding value a killed daemon kept in the runtime folder, if any.
    static std::optional<std::string> keptForwarding(const RuntimeLayout& layout);

  private:
    std::string filterFile() const;

    const RuntimeLayout& layout_;
    std::optional<ShortCommand> installing_;
    bool filtering_ = false;
    bool servesIpsec_ = false;
    std::optional<std::string> forwardingBefore_;
};

}  // namespace vpnd
