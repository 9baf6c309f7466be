#include "app/controller/UsersPlist.h"

namespace {

constexpr const char* kUserKey = "User";
constexpr const char* kPasswordKey = "Password";

std::optional<std::string> nonEmptyString(const foundation::PlistValue::Dictionary& root,
                                          const char* key) {
    const foundation::PlistValue* value = foundation::valueAtKeyPath(root, {key});
    const std::string* text = value != nullptr ? value->asString() : nullptr;
    if (text == nullptr || text->empty()) return std::nullopt;
    return *text;
}

}  // namespace

foundation::PlistValue usersPlistTree(const std::string& user, const std::string& password) {
    return foundation::PlistValue::Dictionary{{kUserKey, user}, {kPasswordKey, password}};
}

FoundAccount readUsersPlist(const foundation::PlistValue::Dictionary& root) {
    return {.user = nonEmptyString(root, kUserKey), .password = nonEmptyString(root, kPasswordKey)};
}
