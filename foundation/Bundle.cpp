/*
 * Builds its paths by appending fixed names to one stored Contents folder, without checking that
 * anything exists there. The information dictionary is not kept: each lookup reads and parses
 * Info.plist again, so a key lookup on an unreadable file repeats the message on standard error.
 */
#include "foundation/Bundle.h"

#include <filesystem>
#include <iostream>

namespace foundation {

Bundle Bundle::mainBundle() {
    std::error_code error;
    // For /opt/A/Contents/MacOS/A the first parent_path gives /opt/A/Contents/MacOS and the second
    // /opt/A/Contents, the folder the constructor wants.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // <bundle>/Contents/MacOS/<executable>
    return Bundle(executable.parent_path().parent_path().string());
}

Bundle::Bundle(std::string contentsPath) : contentsPath_(std::move(contentsPath)) {}

std::string Bundle::resourcePath() const { return contentsPath_ + "/Resources"; }

std::string Bundle::pathForResource(const std::string& fileName) const {
    return resourcePath() + "/" + fileName;
}

std::string Bundle::infoPlistPath() const { return contentsPath_ + "/Info.plist"; }

std::string Bundle::builtInPlugInsPath() const { return contentsPath_ + "/PlugIns"; }

std::optional<PlistValue::Dictionary> Bundle::infoDictionary() const {
    auto dictionary = dictionaryWithContentsOfFile(infoPlistPath());
    if (!dictionary) {
        std::cerr << "VPN Quillon: cannot read the information dictionary " << infoPlistPath()
                  << '\n';
    }
    return dictionary;
}

std::optional<std::string> Bundle::objectForInfoDictionaryKey(const std::string& key) const {
    const auto dictionary = infoDictionary();
    if (!dictionary) return std::nullopt;
    const auto found = dictionary->find(key);
    if (found == dictionary->end() || found->second.asString() == nullptr) return std::nullopt;
    // Copied out, since the dictionary it points into ends with this call.
    return *found->second.asString();
}

}  // namespace foundation
