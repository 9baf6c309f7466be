#include "app/controller/RemoteAccessServers.h"

#include "app/controller/ServerFiles.h"

namespace {

using foundation::PlistValue;
using Array = PlistValue::Array;
using Dictionary = PlistValue::Dictionary;

constexpr const char* kL2tpService = "com.apple.ppp.l2tp";
constexpr const char* kPptpService = "com.apple.ppp.pptp";

Dictionary interfaceDictionary(const char* subType) {
    return {{"SubType", subType}, {"Type", "PPP"}};
}

Dictionary l2tpPppDictionary() {
    return {
        {"AuthenticatorProtocol", Array{"MSCHAP2"}},
        {"LCPEchoEnabled", 1},
        {"LCPEchoFailure", 5},
        {"LCPEchoInterval", 60},
        {"Logfile", kDaemonLogFile},
        {"VerboseLogging", 1},
    };
}

// The L2TP service's PPP settings plus MPPE encryption.
Dictionary pptpPppDictionary() {
    Dictionary ppp = l2tpPppDictionary();
    ppp.insert({
        {"CCPEnabled", 1},
        {"CCPProtocols", Array{"MPPE"}},
        {"MPPEKeySize128", 1},
        {"MPPEKeySize40", 0},
    });
    return ppp;
}

std::optional<std::string> copyOf(const std::string* text) {
    return text != nullptr ? std::optional<std::string>(*text) : std::nullopt;
}

}  // namespace

PlistValue remoteAccessServersTree(const RemoteAccessSettings& settings) {
    const Dictionary dns{
        {"OfferedServerAddresses", Array{settings.primaryDNS, settings.secondaryDNS}},
        {"OfferedSearchDomains",
         settings.searchDomain.empty() ? Array{} : Array{settings.searchDomain}},
    };
    const Dictionary ipv4{
        {"ConfigMethod", "Manual"},
        {"DestAddressRanges", Array{settings.startAddress, settings.endAddress}},
    };
    const Dictionary server{
        {"Logfile", kDaemonLogFile},
        {"MaximumSessions", 128},
        {"VerboseLogging", 1},
    };
    const Dictionary l2tp{
        {"DNS", dns},
        {"IPv4", ipv4},
        {"Interface", interfaceDictionary("L2TP")},
        {"PPP", l2tpPppDictionary()},
        {"Server", server},
        {"L2TP", Dictionary{{"Transport", "IPSec"}, {"IPSecSharedSecret", settings.sharedSecret}}},
    };
    const Dictionary pptp{
        {"DNS", dns},
        {"IPv4", ipv4},
        {"Interface", interfaceDictionary("PPTP")},
        {"PPP", pptpPppDictionary()},
        {"Server", server},
    };
    return Dictionary{
        {"ActiveServers", Array{kPptpService, kL2tpService}},
        {"Servers", Dictionary{{kPptpService, pptp}, {kL2tpService, l2tp}}},
    };
}

FoundRemoteAccessSettings readRemoteAccessSettings(const Dictionary& root) {
    const auto l2tpValue = [&root](std::string_view group, std::string_view key) {
        return foundation::valueAtKeyPath(root, {"Servers", kL2tpService, group, key});
    };
    const PlistValue* ranges = l2tpValue("IPv4", "DestAddressRanges");
    const PlistValue* servers = l2tpValue("DNS", "OfferedServerAddresses");
    const PlistValue* secret = l2tpValue("L2TP", "IPSecSharedSecret");

    // No search domain offered, in whatever way, reads as the empty one; a first element of
    // another kind is a missing value like any other.
    const PlistValue* domainsValue = l2tpValue("DNS", "OfferedSearchDomains");
    const Array* domains = domainsValue != nullptr ? domainsValue->asArray() : nullptr;
    const std::optional<std::string> searchDomain = domains == nullptr || domains->empty()
                                                        ? std::optional<std::string>("")
                                                        : copyOf(domains->front().asString());

    return {
        .startAddress = copyOf(foundation::stringElement(ranges, 0)),
        .endAddress = copyOf(foundation::stringElement(ranges, 1)),
        .primaryDNS = copyOf(foundation::stringElement(servers, 0)),
        .secondaryDNS = copyOf(foundation::stringElement(servers, 1)),
        .searchDomain = searchDomain,
        .sharedSecret = copyOf(secret != nullptr ? secret->asString() : nullptr),
    };
}
