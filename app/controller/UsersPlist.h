// The VPN account as "/etc/ppp/users.plist" holds it: the dictionary written, the texts read back.
#pragma once

#include <optional>
#include <string>

#include "foundation/PropertyList.h"

// Exactly the two strings "User" and "Password".
foundation::PlistValue usersPlistTree(const std::string& user, const std::string& password);

// The account texts of a users.plist; each is absent when its key is missing, its value is not a
// string, or the string is empty: a field is filled only from a non-empty text.
struct FoundAccount {
    std::optional<std::string> user;
    std::optional<std::string> password;
};
FoundAccount readUsersPlist(const foundation::PlistValue::Dictionary& root);
