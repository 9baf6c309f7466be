#include "machine/vpnd/IpsecLeftovers.h"

#include <regex>
#include <sstream>

#include "machine/vpnd/ShortCommand.h"

namespace vpnd {

namespace {

constexpr const char* kIp = "/usr/sbin/ip";

// A selector on udp with port 1701 at either end: "proto udp sport 1701" or "... dport 1701",
// as ip prints a policy's selector and a state's "sel".
bool selectsL2tp(const std::string& selector) {
    static const std::regex l2tp("proto udp( sport [0-9]+)?( (sport|dport) 1701)( |$)");
    return std::regex_search(selector, l2tp);
}

void addRequestIds(std::set<unsigned long>& ids, const std::string& listing,
                   const std::string& selectorStart) {
    static const std::regex requestId("reqid ([0-9]+)");
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const auto selector = line.find(selectorStart);
        if (selector == std::string::npos) continue;
        // A policy's selector ends where its direction begins; a state's "sel" runs to the end
        // of its line.
        const std::string part = line.substr(selector, line.find("dir ", selector) - selector);
        std::smatch id;
        if (selectsL2tp(part) && std::regex_search(line, id, requestId)) {
            const unsigned long value = std::stoul(id[1]);
            if (value != 0) ids.insert(value);
        }
    }
}

}  // namespace

std::set<unsigned long> serverRequestIds(const std::string& policies, const std::string& states) {
    std::set<unsigned long> ids;
    addRequestIds(ids, policies, "src ");
    addRequestIds(ids, states, "sel ");
    return ids;
}

void removeServerIpsecEntries() {
    const auto policies = shortCommandOutput({kIp, "-o", "xfrm", "policy", "list"});
    const auto states = shortCommandOutput({kIp, "-o", "xfrm", "state", "list", "nokeys"});
    if (!policies && !states) return;
    for (const unsigned long id : serverRequestIds(policies.value_or(""), states.value_or(""))) {
        runShortCommand({kIp, "xfrm", "state", "deleteall", "reqid", std::to_string(id)});
    }
    for (const char* end : {"sport", "dport"}) {
        runShortCommand({kIp, "xfrm", "policy", "deleteall", "proto", "udp", end, "1701"});
    }
}

}  // namespace vpnd
