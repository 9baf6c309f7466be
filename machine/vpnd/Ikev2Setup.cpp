#include "machine/vpnd/Ikev2Setup.h"

#include <exception>
#include <string>

#include "machine/vpnd/CertificateStore.h"
#include "machine/vpnd/CommaSeparated.h"

namespace vpnd {

namespace {

std::optional<Ikev2Eap> eapOf(const Served& served, const std::string& stateFolder,
                              const DaemonLog& log) {
    const CertificateStore store(stateFolder);
    const foundation::ServerNameLines lines = store.certificateNames(machineNames());
    if (!lines.refused.empty()) {
        log.line("ignored " + std::to_string(lines.refused.size()) + " line(s) of " +
                 store.extraNamesFile() + " that are neither an IPv4 address nor a DNS name");
    }
    const std::vector<std::string>& names = lines.names;
    if (names.empty()) {
        log.line(
            "IKEv2 with EAP-MSCHAPv2 not served: this machine has neither a host name nor "
            "an address for the server's certificate");
        return std::nullopt;
    }
    try {
        store.prepare(names);
    } catch (const std::exception& error) {
        log.line(std::string("IKEv2 with EAP-MSCHAPv2 not served: ") + error.what());
        return std::nullopt;
    }
    log.line("IKEv2 server certificate for " + commaSeparated(names) +
             "; clients trust it through " + store.authorityCertificate());
    return Ikev2Eap{served.accountName, served.accountPassword, store.credentialFolder()};
}

}  // namespace

std::optional<Ikev2Eap> prepareIkev2(const Served& served, const std::vector<ServicePlan>& plans,
                                     const std::string& stateFolder, const DaemonLog& log) {
    for (const ServicePlan& plan : plans) {
        if (plan.ikev2Pool) return eapOf(served, stateFolder, log);
    }
    return std::nullopt;
}

}  // namespace vpnd
