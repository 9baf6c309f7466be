#include "machine/vpnd/KernelSettings.h"

#include "machine/vpnd/LineFiles.h"

namespace vpnd {

namespace {

// L2TP's udp/1701 and every port below it need root's rights to bind while vpnd serves.
constexpr int kFirstPortForAll = 1702;

struct KernelSetting {
    const char* file;
    const char* keptName;  // its value before, in the runtime folder
    std::string (*whileServing)(const std::string& before);
};

const KernelSetting kSettings[] = {
    {"/proc/sys/net/ipv4/ip_forward", "ip_forward.before",
     [](const std::string&) { return std::string("1"); }},
    {"/proc/sys/net/ipv4/ip_unprivileged_port_start", "ip_unprivileged_port_start.before",
     [](const std::string& before) {
         return !before.empty() && before.size() < 10 &&
                        before.find_first_not_of("0123456789") == std::string::npos &&
                        std::stol(before) >= kFirstPortForAll
                    ? before
                    : std::to_string(kFirstPortForAll);
     }},
};

}  // namespace

KernelSettings::Kept KernelSettings::keptIn(const RuntimeLayout& layout) {
    Kept kept;
    for (const KernelSetting& setting : kSettings) {
        kept.push_back(firstLineOf(layout.path(setting.keptName)));
    }
    return kept;
}

void KernelSettings::restoreKept(const RuntimeLayout& layout) {
    const Kept kept = keptIn(layout);
    for (std::size_t index = 0; index < kept.size(); ++index) {
        if (kept[index]) writeLine(kSettings[index].file, *kept[index]);
    }
}

void KernelSettings::change(const Kept& keptByKilledDaemon) {
    before_.clear();
    for (std::size_t index = 0; index < std::size(kSettings); ++index) {
        const KernelSetting& setting = kSettings[index];
        const bool kept = index < keptByKilledDaemon.size() && keptByKilledDaemon[index];
        before_.push_back(kept ? keptByKilledDaemon[index] : firstLineOf(setting.file));
        if (!before_.back()) continue;
        writeLine(layout_.path(setting.keptName), *before_.back());
        writeLine(setting.file, setting.whileServing(*before_.back()));
    }
}

void KernelSettings::restore() {
    for (std::size_t index = 0; index < before_.size(); ++index) {
        if (before_[index]) writeLine(kSettings[index].file, *before_[index]);
    }
    before_.clear();
}

}  // namespace vpnd
