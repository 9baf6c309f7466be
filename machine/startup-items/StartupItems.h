// The startup items installed in a folder, each with the services it provides and requires.
#pragma once

#include <string>
#include <vector>

namespace startup {

struct StartupItem {
    std::string name;    // the item's folder name, e.g. "VPN"
    std::string script;  // the script inside it named like the folder
    // From the item's "StartupParameters.plist"; empty when it has none or cannot be read.
    std::vector<std::string> providedServices;  // its "Provides"
    std::vector<std::string> requiredServices;  // its "Requires"

    bool operator==(const StartupItem&) const = default;
};

// Every folder directly inside `folder` whose name does not begin with a dot, in the order of
// their names; none when `folder` is missing.
std::vector<StartupItem> installedStartupItems(const std::string& folder);

}  // namespace startup
