#include "tests/machine/ServerFiles.h"

#include <fstream>
#include <stdexcept>

namespace machine_test {

using foundation::PlistValue;

namespace {

PlistValue::Dictionary service(const std::string& subType, const std::string& logFile) {
    PlistValue::Dictionary service{
        {"DNS",
         PlistValue::Dictionary{
             {"OfferedServerAddresses", PlistValue::Array{"192.168.50.1", "8.8.8.8"}},
             {"OfferedSearchDomains", PlistValue::Array{"vpn.example"}},
         }},
        {"IPv4",
         PlistValue::Dictionary{
             {"ConfigMethod", "Manual"},
             {"DestAddressRanges", PlistValue::Array{"192.168.50.10", "192.168.50.20"}},
         }},
        {"Interface", PlistValue::Dictionary{{"SubType", subType}, {"Type", "PPP"}}},
        {"PPP",
         PlistValue::Dictionary{
             {"AuthenticatorProtocol", PlistValue::Array{"MSCHAP2"}},
             {"Logfile", logFile},
             {"VerboseLogging", 1},
         }},
        {"Server",
         PlistValue::Dictionary{
             {"Logfile", logFile},
             {"MaximumSessions", 128},
             {"VerboseLogging", 1},
         }},
    };
    if (subType == "L2TP") {
        service.emplace("L2TP", PlistValue::Dictionary{{"Transport", "IPSec"},
                                                       {"IPSecSharedSecret", kSharedSecret}});
    }
    return service;
}

}  // namespace

PlistValue::Dictionary validConfiguration(const std::string& logFile) {
    return {
        {"ActiveServers", PlistValue::Array{"com.apple.ppp.pptp", "com.apple.ppp.l2tp"}},
        {"Servers",
         PlistValue::Dictionary{
             {"com.apple.ppp.pptp", service("PPTP", logFile)},
             {"com.apple.ppp.l2tp", service("L2TP", logFile)},
         }},
    };
}

void replaceAt(PlistValue::Dictionary& root, const std::vector<std::string>& path,
               std::optional<PlistValue> value) {
    PlistValue::Dictionary* parent = &root;
    for (auto key = path.begin(); key + 1 != path.end(); ++key) {
        const auto entry = parent->find(*key);
        if (entry == parent->end()) throw std::logic_error("no such key path in the test file");
        // The tree is the test's own: the value is changed in place.
        parent = const_cast<PlistValue::Dictionary*>(entry->second.asDictionary());
        if (!parent) throw std::logic_error("no such key path in the test file");
    }
    const std::string& last = path.back();
    parent->erase(last);
    if (value) parent->emplace(last, std::move(*value));
}

std::string usersPropertyList() {
    return foundation::xmlPropertyList(
        PlistValue::Dictionary{{"User", kAccountName}, {"Password", kAccountPassword}});
}

std::string chapSecretsLine() {
    return std::string(kAccountName) + " * " + kAccountPassword + " *";
}

bool writeFile(const std::string& path, std::string_view contents) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << contents;
    return static_cast<bool>(file.flush());
}

}  // namespace machine_test
