// The daemon's input files as the application writes them, with known values, for the machine
// parts' tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/PropertyList.h"

namespace machine_test {

inline constexpr const char* kAccountName = "alice";
inline constexpr const char* kAccountPassword = "pass-w0rd-7731";
inline constexpr const char* kSharedSecret = "shared-s3cret-4412";

// The remote-access configuration with both services (PPTP first), the address range
// 192.168.50.10 to 192.168.50.20, the DNS servers 192.168.50.1 and 8.8.8.8, the search domain
// "vpn.example" and `logFile` as the log of both.
foundation::PlistValue::Dictionary validConfiguration(const std::string& logFile);

// Replaces the value at `path` (whose every step but the last must exist), or removes it when
// `value` is nullopt.
void replaceAt(foundation::PlistValue::Dictionary& root, const std::vector<std::string>& path,
               std::optional<foundation::PlistValue> value);

// The users property list and the CHAP secrets line for kAccountName and kAccountPassword.
std::string usersPropertyList();
std::string chapSecretsLine();

// Writes `contents` to `path`; false when it cannot.
bool writeFile(const std::string& path, std::string_view contents);

}  // namespace machine_test
