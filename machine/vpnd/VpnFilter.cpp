#include "machine/vpnd/VpnFilter.h"

namespace vpnd {

std::string filterRules(FilteredServices services) {
    const std::string table = std::string("inet ") + kFilterTable;
    std::string rules =
        "table " + table + "\n" + "delete table " + table + "\n" + "table " + table + " {\n";
    if (services.pptp) {
        rules +=
            "    set pptp_hosts {\n"
            "        type ipv4_addr; flags dynamic;\n"
            "    }\n";
    }
    rules +=
        "    chain input {\n"
        "        type filter hook input priority filter; policy accept;\n";
    // L2TP on its own is not encrypted.
    if (services.l2tp) rules += "        udp dport 1701 meta ipsec missing drop\n";
    if (services.pptp) {
        rules += "        tcp dport 1723 ct state new add @pptp_hosts { ip saddr ct count over " +
                 std::to_string(kPptpConnectionsPerHost) + " } reject with tcp reset\n";
    }
    // xl2tpd shares udp/1701 (SO_REUSEADDR), so any user may bind it beside it; what such a
    // socket sends from the port is dropped, so that it can never answer a client as the server.
    // Every daemon of the server runs as root.
    rules +=
        "    }\n"
        "    chain output {\n"
        "        type filter hook output priority filter; policy accept;\n";
    if (services.l2tp) rules += "        udp sport { 500, 4500, 1701 } meta skuid != 0 drop\n";
    if (services.pptp) rules += "        tcp sport 1723 meta skuid != 0 drop\n";
    rules += "    }\n";
    // Traffic between clients keeps their own addresses.
    if (services.masqueraded) {
        const std::string range = dottedQuad(services.masqueraded->first) + "-" +
                                  dottedQuad(services.masqueraded->last());
        rules +=
            "    chain postrouting {\n"
            "        type nat hook postrouting priority srcnat; policy accept;\n"
            "        ip saddr " +
            range + " ip daddr != " + range +
            " masquerade\n"
            "    }\n";
    }
    rules += "}\n";
    return rules;
}

}  // namespace vpnd
