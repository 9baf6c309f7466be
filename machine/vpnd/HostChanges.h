// What serving changes on the machine, and puts back when it stops: vpnd's filter (VpnFilter.h),
// kernel settings (KernelSettings.h) and the IPSec entries charon puts in the kernel.
#pragma once

#include <optional>
#include <string>

#include "machine/vpnd/KernelSettings.h"
#include "machine/vpnd/RuntimeLayout.h"
#include "machine/vpnd/ShortCommand.h"
#include "machine/vpnd/VpnFilter.h"

namespace vpnd {

class HostChanges {
  public:
    explicit HostChanges(const RuntimeLayout& layout) : layout_(layout), settings_(layout) {}

    // Starts installing the filter in the background (nft takes longer than most daemons to be
    // ready), so that what needs no filter starts meanwhile. Throws std::runtime_error when the
    // filter's rules cannot be written.
    void beginFilter(FilteredServices services);
    // Waits until the filter is in place; throws std::runtime_error when it cannot be installed:
    // nothing is then served.
    void completeFilter();
    // Changes the kernel settings for serving, keeping their earlier values (those of a start
    // before a killed daemon, when they were kept) to put back.
    void changeKernelSettings(const KernelSettings::Kept& keptByKilledDaemon);
    void restore();

    // What a killed daemon changed, put back from what it kept in the runtime folder: the kernel
    // settings, the filter, the IPSec entries.
    static void undoForKilledServer(const RuntimeLayout& layout);

  private:
    std::string filterFile() const;

    const RuntimeLayout& layout_;
    std::optional<ShortCommand> installing_;
    bool filtering_ = false;
    bool servesIpsec_ = false;
    KernelSettings settings_;
};

}  // namespace vpnd
