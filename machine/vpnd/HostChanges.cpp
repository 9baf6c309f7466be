#include "machine/vpnd/HostChanges.h"

#include <fstream>
#include <stdexcept>

#include "machine/vpnd/IpsecLeftovers.h"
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

[[noreturn]] void refuseL2tp(const std::string& rules) {
    throw std::runtime_error(
        "cannot install the filter that keeps L2TP without IPSec from xl2tpd (nft -f " + rules +
        " failed)");
}

void removeL2tpProtection() {
    runShortCommand({kNft, "delete", "table", "inet", kL2tpProtectionTable});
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

std::string HostChanges::l2tpProtectionFile() const { return layout_.path("l2tp-protection.nft"); }

void HostChanges::beginL2tpProtection() {
    servesIpsec_ = true;
    if (!writeText(l2tpProtectionFile(), l2tpProtectionRules())) refuseL2tp(l2tpProtectionFile());
    installing_.emplace(std::vector<std::string>{kNft, "-f", l2tpProtectionFile()});
}

void HostChanges::completeL2tpProtection() {
    const int status = installing_->wait();
    installing_.reset();
    if (status != 0) refuseL2tp(l2tpProtectionFile());
    protecting_ = true;
}

std::optional<std::string> HostChanges::keptForwarding(const RuntimeLayout& layout) {
    return firstLine(layout.forwardingBefore());
}

void HostChanges::forwardIPv4(const std::optional<std::string>& keptByKilledDaemon) {
    forwardingBefore_ = keptByKilledDaemon ? keptByKilledDaemon : firstLine(kForwarding);
    if (!forwardingBefore_) return;
    writeText(layout_.forwardingBefore(), *forwardingBefore_);
    writeText(kForwarding, "1");
}

void HostChanges::restore() {
    // A filter still being installed is waited for, so that it is removed rather than left.
    if (installing_ && installing_->wait() == 0) protecting_ = true;
    installing_.reset();
    if (protecting_) {
        removeL2tpProtection();
        protecting_ = false;
    }
    // charon removes its own on SIGTERM; these are those of a charon that could not.
    if (servesIpsec_) removeServerIpsecEntries();
    servesIpsec_ = false;
    if (forwardingBefore_) writeText(kForwarding, *forwardingBefore_);
    forwardingBefore_.reset();
}

void HostChanges::undoForKilledServer(const RuntimeLayout& layout) {
    if (const auto before = keptForwarding(layout)) writeText(kForwarding, *before);
    removeL2tpProtection();
    removeServerIpsecEntries();
}

}  // namespace vpnd
