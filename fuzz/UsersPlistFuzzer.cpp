// Hostile users.plist files: parsed and read as loadUser reads them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/controller/UsersPlist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto root =
        foundation::dictionaryFromPropertyList({reinterpret_cast<const char*>(data), size});
    readUsersPlist(root.value_or(foundation::PlistValue::Dictionary{}));
    return 0;
}
