#include "machine/vpnd/HostChanges.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "machine/vpnd/ShortCommand.h"

namespace vpnd {

namespace {

constexpr const char* kForwarding = "/proc/sys/net/ipv4/ip_forward";
constexpr const char* kNft = "/usr/sbin/nft";

std::optional<std::string> firstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    if (!std::getline(file, line)) return std::nullopt;
    return line;
}

bool writeText(const std::string& path, const std::string& text) {
    std::ofstream file(path);
    file << text << '\n';
    return static_cast<bool>(file.flush());
}

}  // namespace

std::string l2tpProtectionRules() {
    const std::string table = std::string("inet ") + kL2tpProtectionTable;
    return "table " + table + "\n" + "delete table " + table + "\n" + "table " + table +
           " {\n"
           "    chain input {\n"
           "        type filter hook input priority filter; policy accept;\n"
           "        udp dport 1701 meta ipsec missing drop\n"
           "    }\n"
           "}\n";
}

void HostChanges::protectL2tp() {
    const std::string rules = layout_.path("l2tp-protection.nft");
    if (!writeText(rules, l2tpProtectionRules()) || runShortCommand({kNft, "-f", rules}) != 0) {
        throw std::runtime_error(
            "cannot install the filter that keeps L2TP without IPSec from "
            "xl2tpd (nft -f " +
            rules + " failed)");
    }
    protecting_ = true;
}

std::optional<std::string> HostChanges::keptForwarding(const RuntimeLayout& layout) {
    return firstLine(layout.path("ip_forward.before"));
}

void HostChanges::forwardIPv4(const std::optional<std::string>& keptByKilledDaemon) {
    forwardingBefore_ = keptByKilledDaemon ? keptByKilledDaemon : firstLine(kForwarding);
    if (!forwardingBefore_) return;
    writeText(layout_.path("ip_forward.before"), *forwardingBefore_);
    writeText(kForwarding, "1");
}

void HostChanges::restore() {
    if (protecting_) {
        runShortCommand({kNft, "delete", "table", "inet", kL2tpProtectionTable});
        protecting_ = false;
    }
    if (forwardingBefore_) writeText(kForwarding, *forwardingBefore_);
    forwardingBefore_.reset();
}

}  // namespace vpnd
