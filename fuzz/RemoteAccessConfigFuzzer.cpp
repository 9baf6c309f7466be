// Hostile remote-access configuration files: parsed and read as loadConf reads them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/controller/RemoteAccessServers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto root =
        foundation::dictionaryFromPropertyList({reinterpret_cast<const char*>(data), size});
    readRemoteAccessSettings(root.value_or(foundation::PlistValue::Dictionary{}));
    return 0;
}
