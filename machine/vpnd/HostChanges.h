// What serving changes on the machine, and puts back when it stops: the filter that lets only
// L2TP that came through IPSec reach xl2tpd, IPv4 forwarding, so that clients reach the server's
// network, and the IPSec entries charon puts in the kernel.
#pragma once

#include <optional>
#include <string>

#include "machine/vpnd/RuntimeLayout.h"
#include "machine/vpnd/ShortCommand.h"

namespace vpnd {

// The nftables table that drops udp/1701 without an IPSec security path (L2TP alone is not
// encrypted). Replacing it first makes a start after a killed daemon leave no second copy.
std::string l2tpProtectionRules();
inline constexpr const char* kL2tpProtectionTable = "l2tp_over_ipsec";

class HostChanges {
  public:
    explicit HostChanges(const RuntimeLayout& layout) : layout_(layout) {}

    // Starts installing the filter in the background (nft takes longer than most daemons to be
    // ready), so that what needs no filter starts meanwhile. Throws std::runtime_error when the
    // filter's rules cannot be written.
    void beginL2tpProtection();
    // Waits until the filter is in place; throws std::runtime_error when it cannot be installed:
    // L2TP is then not served.
    void completeL2tpProtection();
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
    std::string l2tpProtectionFile() const;

    const RuntimeLayout& layout_;
    std::optional<ShortCommand> installing_;
    bool protecting_ = false;
    bool servesIpsec_ = false;
    std::optional<std::string> forwardingBefore_;
};

}  // namespace vpnd
