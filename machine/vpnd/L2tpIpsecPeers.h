// One L2TP/IPSec client per public address at a time: the kernel's transport-mode SAs of two
// clients behind one NAT have the same selectors (the NAT's address, udp/1701), so the newer one
// takes the older one's traffic and neither works. A second client behind an address that has one
// is refused, so that the first keeps working; IKEv2's tunnel mode carries several.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "machine/vpnd/RuntimeLayout.h"

namespace vpnd {

// The hook charon runs (the L2TP child's updown) as each L2TP/IPSec client's SA comes up and
// goes: it writes "EVENT IKE_SA ADDRESS IDENTITY\n" into the FIFO of L2TP's peers, EVENT "up" or
// "down", IKE_SA charon's number of the client's IKE SA, ADDRESS its public address and IDENTITY
// the one it gave in IKE (its own, private address as a rule) in hexadecimal, "-" for none.
// A client whose address has the mark of another identity loses its ESP SAs in the kernel at
// once, before its L2TP can reach xl2tpd: a second tunnel to the same address and port would take
// the first one's packets. The daemon then ends its IKE SA.
std::string l2tpIpsecUpdownScript(const RuntimeLayout& layout);

// A client's IKE SA to end, and the log line that says why.
struct L2tpIpsecRefusal {
    std::string ikeSa;
    std::string logLine;
};

class L2tpIpsecPeers {
  public:
    // Takes one record of the hook. Answers the refusal of a client whose address already has
    // another client's SA (another identity behind the same NAT); nullopt for any other record,
    // one of the same client (a new IKE SA of the same address and identity) included.
    std::optional<L2tpIpsecRefusal> take(std::string_view record);

    // Keeps the mark of each address that has a client (its identity, as the hook writes it) in
    // `layout`, and removes those of the addresses whose client has gone since the last call.
    void keepMarksIn(const RuntimeLayout& layout);

  private:
    struct Client {
        std::string ikeSa;
        std::string identity;
        int children = 0;
    };
    std::map<std::string, Client> byAddress_;
    std::set<std::string> released_;
};

}  // namespace vpnd
