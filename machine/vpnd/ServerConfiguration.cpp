#include "machine/vpnd/ServerConfiguration.h"

#include "machine/vpnd/AddressPlan.h"
#include "machine/vpnd/KeyPathReader.h"

namespace vpnd {

using foundation::PlistValue;

namespace {

// The same test the application applies before it saves an address.
bool isIPv4Address(const std::string& text) { return parseIPv4(text).has_value(); }

std::vector<std::string> nonEmpty(std::vector<std::string> strings) {
    std::erase(strings, std::string());
    return strings;
}

// pppd serves MS-CHAPv2 alone: a configuration asking for another authenticator is refused
// rather than served with a weaker or different one.
void checkAuthenticator(const KeyPathReader& reader, const std::string& name) {
    const KeyPath path = {"Servers", name, "PPP", "AuthenticatorProtocol"};
    if (!reader.contains(path)) return;
    if (reader.strings(path) != std::vector<std::string>{"MSCHAP2"}) {
        reader.fail(path, "asks for another authenticator than MSCHAP2, the only one served");
    }
}

PppSettings pppSettings(const KeyPathReader& reader, const std::string& name, bool pptp) {
    PppSettings ppp;
    const auto number = [&](std::string_view key, std::int64_t absent) {
        return reader.integerOr({"Servers", name, "PPP", key}, absent);
    };
    if (pptp) {
        ppp.mppe128 = number("MPPEKeySize128", 1) != 0;
        ppp.mppe40 = number("MPPEKeySize40", 0) != 0;
        // PPTP's own packets are not encrypted: without MPPE a link would carry everything in
        // the clear.
        if (number("CCPEnabled", 1) == 0 || (!ppp.mppe128 && !ppp.mppe40)) {
            reader.fail({"Servers", name, "PPP"},
                        "turns MPPE off, without which PPTP is not served");
        }
    }
    if (number("LCPEchoEnabled", 0) != 0) {
        ppp.lcpEchoInterval = number("LCPEchoInterval", 60);
        ppp.lcpEchoFailure = number("LCPEchoFailure", 5);
        if (ppp.lcpEchoInterval <= 0 || ppp.lcpEchoFailure <= 0 || ppp.lcpEchoInterval > 86400 ||
            ppp.lcpEchoFailure > 1000) {
            reader.fail({"Servers", name, "PPP"}, "has LCP echo values out of range");
        }
    }
    ppp.verbose = number("VerboseLogging", 0) != 0;
    return ppp;
}

ServedService servedService(const KeyPathReader& reader, const std::string& name) {
    // A service that is not a dictionary is reported as such, not by the first key it lacks.
    reader.dictionary({"Servers", name});
    ServedService service;
    service.name = name;

    service.subType = reader.string({"Servers", name, "Interface", "SubType"});
    if (service.subType != "L2TP" && service.subType != "PPTP") {
        reader.fail({"Servers", name, "Interface", "SubType"}, "is neither L2TP nor PPTP");
    }
    if (service.subType == "L2TP") {
        service.sharedSecret =
            reader.nonEmptyString({"Servers", name, "L2TP", "IPSecSharedSecret"});
    }
    checkAuthenticator(reader, name);
    service.ppp = pppSettings(reader, name, service.subType == "PPTP");
    service.ppp.verbose = service.ppp.verbose ||
                          reader.integerOr({"Servers", name, "Server", "VerboseLogging"}, 0) != 0;
    service.maximumSessions = reader.integerOr({"Servers", name, "Server", "MaximumSessions"}, 0);
    if (service.maximumSessions < 0) {
        reader.fail({"Servers", name, "Server", "MaximumSessions"}, "is negative");
    }

    const auto range = reader.strings({"Servers", name, "IPv4", "DestAddressRanges"});
    if (range.size() != 2 || !isIPv4Address(range[0]) || !isIPv4Address(range[1])) {
        reader.fail({"Servers", name, "IPv4", "DestAddressRanges"}, "is not two IPv4 addresses");
    }
    service.firstAddress = range[0];
    service.lastAddress = range[1];

    // An empty element stands for a DNS server left out (the secondary one is optional).
    service.dnsServers =
        nonEmpty(reader.strings({"Servers", name, "DNS", "OfferedServerAddresses"}));
    if (service.dnsServers.empty()) {
        reader.fail({"Servers", name, "DNS", "OfferedServerAddresses"}, "names no DNS server");
    }
    for (const std::string& server : service.dnsServers) {
        if (!isIPv4Address(server)) {
            reader.fail({"Servers", name, "DNS", "OfferedServerAddresses"},
                        "holds \"" + server + "\", which is not an IPv4 address");
        }
    }

    if (reader.contains({"Servers", name, "DNS", "OfferedSearchDomains"})) {
        service.searchDomains =
            nonEmpty(reader.strings({"Servers", name, "DNS", "OfferedSearchDomains"}));
    }
    return service;
}

}  // namespace

std::vector<ServedService> servedServices(const PlistValue::Dictionary& root,
                                          const std::string& file) {
    const KeyPathReader reader(root, file);
    const auto active = reader.strings({"ActiveServers"});
    if (active.empty()) reader.fail({"ActiveServers"}, "is empty");
    std::vector<ServedService> services;
    for (const std::string& name : active) services.push_back(servedService(reader, name));
    return services;
}

std::optional<std::string> logFileNamedIn(const PlistValue::Dictionary& root) {
    const std::string* first =
        foundation::stringElement(foundation::valueAtKeyPath(root, {"ActiveServers"}), 0);
    if (!first) return std::nullopt;
    const PlistValue* logFile =
        foundation::valueAtKeyPath(root, {"Servers", *first, "Server", "Logfile"});
    const std::string* path = logFile ? logFile->asString() : nullptr;
    if (!path || path->empty()) return std::nullopt;
    return *path;
}

}  // namespace vpnd
