// The application bundle: its resource folder and its information dictionary.
#pragma once

#include <optional>
#include <string>

#include "foundation/PropertyList.h"

namespace foundation {

// A bundle laid out as on the Mac: "<bundle>/Contents/Info.plist" and the resources in
// "<bundle>/Contents/Resources". The executable lives in "<bundle>/Contents/MacOS", both in the
// build tree and in an installed copy, so the running program finds its bundle from its own path.
class Bundle {
  public:
    // The bundle of the running executable.
    static Bundle mainBundle();

    // The bundle whose "Contents" folder is `contentsPath`.
    explicit Bundle(std::string contentsPath);

    std::string resourcePath() const;
    std::string pathForResource(const std::string& fileName) const;
    std::string infoPlistPath() const;
    // "<bundle>/Contents/PlugIns": the code the application loads only when it needs it.
    std::string builtInPlugInsPath() const;

    // The information dictionary; nullopt (and a message on standard error) when Info.plist is
    // missing or unreadable.
    std::optional<PlistValue::Dictionary> infoDictionary() const;

    // The string under `key` in the information dictionary, or nullopt.
    std::optional<std::string> objectForInfoDictionaryKey(const std::string& key) const;

  private:
    std::string contentsPath_;
};

}  // namespace foundation
