#include "machine/startup-items/StartupItems.h"

#include <algorithm>
#include <filesystem>

#include "foundation/PropertyList.h"

namespace startup {

namespace {

using foundation::PlistValue;

// The strings of the array under `key`; other kinds of element are passed over.
std::vector<std::string> stringsUnder(const PlistValue::Dictionary& parameters,
                                      std::string_view key) {
    std::vector<std::string> strings;
    const auto entry = parameters.find(key);
    const PlistValue::Array* array = entry != parameters.end() ? entry->second.asArray() : nullptr;
    if (!array) return strings;
    for (const PlistValue& element : *array) {
        if (const auto* string = element.asString()) strings.push_back(*string);
    }
    return strings;
}

StartupItem itemIn(const std::filesystem::path& itemFolder) {
    const std::string name = itemFolder.filename().string();
    StartupItem item{name, (itemFolder / name).string(), {}, {}};
    if (const auto parameters = foundation::dictionaryWithContentsOfFile(
            (itemFolder / "StartupParameters.plist").string())) {
        item.providedServices = stringsUnder(*parameters, "Provides");
        item.requiredServices = stringsUnder(*parameters, "Requires");
    }
    return item;
}

}  // namespace

std::vector<StartupItem> installedStartupItems(const std::string& folder) {
    std::vector<StartupItem> items;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().filename().string().starts_with('.')) continue;
        std::error_code notFolder;
        if (entry.is_directory(notFolder)) items.push_back(itemIn(entry.path()));
    }
    std::sort(items.begin(), items.end(),
              [](const StartupItem& a, const StartupItem& b) { return a.name < b.name; });
    return items;
}

}  // namespace startup
