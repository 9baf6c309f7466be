#include "machine/vpnd/HostChanges.h"

#include <stdexcept>

#include "machine/vpnd/IpsecLeftovers.h"
#include "machine/vpnd/LineFiles.h"
#include "machine/vpnd/ShortCommand.h"

namespace vpnd {

namespace {

constexpr const char* kNft = "/usr/sbin/nft";

[[noreturn]] void refuseFilter(const std::string& rules) {
    throw std::runtime_error("cannot install the filter that guards the VPN's ports (nft -f " +
                             rules + " failed)");
}

void removeFilter() { runShortCommand({kNft, "delete", "table", "inet", kFilterTable}); }

}  // namespace

std::string HostChanges::filterFile() const { return layout_.path("filter.nft"); }

void HostChanges::beginFilter(FilteredServices services) {
    servesIpsec_ = services.l2tp;
    if (!writeLine(filterFile(), filterRules(services))) refuseFilter(filterFile());
    installing_.emplace(std::vector<std::string>{kNft, "-f", filterFile()});
}

void HostChanges::completeFilter() {
    const int status = installing_->wait();
    installing_.reset();
    if (status != 0) refuseFilter(filterFile());
    filtering_ = true;
}

void HostChanges::changeKernelSettings(const KernelSettings::Kept& keptByKilledDaemon) {
    settings_.change(keptByKilledDaemon);
}

void HostChanges::restore() {
    // A filter still being installed is waited for, so that it is removed rather than left.
    if (installing_ && installing_->wait() == 0) filtering_ = true;
    installing_.reset();
    if (filtering_) {
        removeFilter();
        filtering_ = false;
    }
    // charon removes its own on SIGTERM; these are those of a charon that could not.
    if (servesIpsec_) removeServerIpsecEntries();
    servesIpsec_ = false;
    settings_.restore();
}

void HostChanges::undoForKilledServer(const RuntimeLayout& layout) {
    KernelSettings::restoreKept(layout);
    removeFilter();
    removeServerIpsecEntries();
}

}  // namespace vpnd
