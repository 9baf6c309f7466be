// The DNS add-on checkbox: unpacks and seeds the local DNS server tree, or removes it.
#include <arpa/inet.h>

#include <optional>
#include <string>

#include "app/controller/VPN_VantorelAppDelegate.h"
#include "exec/ShellQuote.h"

namespace {

constexpr const char* kZoneFile = "/usr/local/vpndns/var/named/db.home.";

// Stands where the alias would when there is no host name: an empty owner would make the alias
// belong to the record above it, "ns", which then has an address and an alias, and named refuses
// the zone.
constexpr const char* kNoHostNameLine =
    "; no alias of ns: this machine's short host name is unknown";

// The host name from the output of "/bin/hostname -s": all but its last character, the line feed.
// Empty when the output is empty or absent.
std::string shortHostName(const std::optional<std::string>& hostText) {
    if (!hostText || hostText->empty()) return "";
    return hostText->substr(0, hostText->size() - 1);
}

// The zone's address of "ns": the field's text when it is an IPv4 address in dotted decimal, and
// nothing otherwise, as for an empty field. Any other text would be read by named as zone lines
// of its own: "$INCLUDE /etc/shadow" after a line break has it read that file into the zone.
std::string zoneAddress(const std::string& fieldText) {
    in_addr address{};
    return ::inet_pton(AF_INET, fieldText.c_str(), &address) == 1 ? fieldText : "";
}

// The zone line that makes `hostName` an alias of "ns".
std::string aliasRecord(const std::string& hostName) {
    return hostName.empty() ? kNoHostNameLine : hostName + "\t\tCNAME\tns";
}

std::string appendToZoneFile(const std::string& zoneLine) {
    return "/bin/echo " + exec::shellQuote(zoneLine) + " >> " + kZoneFile;
}

}  // namespace

void VPN_VantorelAppDelegate::useWABAction(toolkit::Sender) {
    const bool install = useWABButton->state() == toolkit::NSOnState;
    performUserAction(install ? kInstallDnsAddOnAction : kRemoveDnsAddOnAction, [this, install] {
        if (!install) {
            beginPart(ActionPart::AddOnRemoval);
            runAsRoot("/bin/rm -rf /usr/local/vpndns");
        } else {
            // Every line runs whatever became of the one before it, until a dialog ends the action.
            const std::string archive = services_.bundle.resourcePath() + "/vpndns.bgz";
            beginPart(ActionPart::AddOnFiles);
            runAsRoot("/usr/bin/tar -C /usr/local -xjf " + exec::shellQuote(archive));
            runAsRoot("/usr/sbin/chown -R root:wheel /usr/local/vpndns");
            beginPart(ActionPart::AddOnRecords);
            const auto hostName = shortHostName(runAsRoot("/bin/hostname -s"));
            runAsRoot(appendToZoneFile("ns\t\tA\t" + zoneAddress(myComputerIP->stringValue())));
            runAsRoot(appendToZoneFile(aliasRecord(hostName)));
        }
        // The checkbox keeps the click only when the action was carried out.
        if (userActionEnded()) showDnsAddOnState();
    });
}
