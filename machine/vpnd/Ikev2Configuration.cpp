#include "machine/vpnd/Ikev2Configuration.h"

#include "machine/vpnd/AddressPlan.h"
#include "machine/vpnd/CommaSeparated.h"
#include "machine/vpnd/DnsName.h"
#include "machine/vpnd/Hexadecimal.h"

namespace vpnd {

namespace {

// What Apple's, Windows', Android's and strongSwan's own IKEv2 clients offer, strongest first.
// The last, Windows' built-in default, is no weaker than what L2TP's IKEv1 accepts.
constexpr const char* kIkeProposals =
    "aes256gcm16-prfsha384-ecp384, aes256gcm16-prfsha256-ecp256, aes128gcm16-prfsha256-ecp256, "
    "aes256gcm16-prfsha256-modp2048, aes128gcm16-prfsha256-modp2048, aes256-sha384-ecp384, "
    "aes256-sha256-ecp256, aes128-sha256-ecp256, aes256-sha256-modp2048, "
    "aes128-sha256-modp2048, aes256-sha1-modp2048, aes256-sha1-modp1024";
constexpr const char* kEspProposals =
    "aes256gcm16, aes128gcm16, aes256-sha256, aes128-sha256, aes256-sha1, aes128-sha1";
constexpr const char* kPoolName = "ikev2";
// INTERNAL_DNS_DOMAIN (RFC 8598), which charon knows by its number only.
constexpr const char* kDnsDomainAttribute = "25";

std::string connection(const std::string& name, const std::string& local, const std::string& remote,
                       const std::string& updown) {
    return "    " + name +
           " {\n"
           "        version = 2\n"
           "        proposals = " +
           kIkeProposals +
           "\n"
           "        remote_addrs = %any\n"
           "        pools = " +
           kPoolName +
           "\n"
           "        mobike = yes\n"
           "        dpd_delay = 30s\n"
           "        send_cert = always\n"
           "        local {\n" +
           local +
           "        }\n"
           "        remote {\n" +
           remote +
           "        }\n"
           "        children {\n"
           "            ikev2 {\n"
           "                local_ts = 0.0.0.0/0\n"
           "                esp_proposals = " +
           kEspProposals +
           "\n"
           "                updown = " +
           settingsQuoted(updown) +
           "\n"
           "                dpd_action = clear\n"
           "            }\n"
           "        }\n"
           "    }\n";
}

}  // namespace

std::string ikev2Connections(const RuntimeLayout& layout, const std::optional<Ikev2Eap>& eap) {
    std::string text = connection("ikev2-psk", "            auth = psk\n",
                                  "            auth = psk\n", layout.ikev2Updown("psk"));
    if (eap) {
        // Any identity a client asks for, so that charon answers as the name it dialled (which
        // the certificate must carry), or as its address when the client asks for none.
        text += connection("ikev2-eap",
                           "            auth = pubkey\n"
                           "            certs = server.pem\n"
                           "            id = %any\n",
                           "            auth = eap-mschapv2\n"
                           "            eap_id = %any\n",
                           layout.ikev2Updown("eap"));
    }
    return text;
}

std::string ikev2Pool(const ServicePlan& l2tp) {
    const AddressPool& pool = *l2tp.ikev2Pool;
    std::string text = std::string("    ") + kPoolName +
                       " {\n        addrs = " + dottedQuad(pool.first) + "-" +
                       dottedQuad(pool.last()) + "\n";
    std::vector<std::string> servers;
    for (const std::string& server : l2tp.service.dnsServers) {
        servers.push_back(dottedQuad(ipv4Address(server, "the DNS server")));
    }
    if (!servers.empty()) text += "        dns = " + commaSeparated(servers) + "\n";
    std::vector<std::string> domains;
    for (const std::string& domain : l2tp.service.searchDomains) {
        if (isDnsName(domain)) domains.push_back(domain);
    }
    if (!domains.empty()) {
        text +=
            std::string("        ") + kDnsDomainAttribute + " = " + commaSeparated(domains) + "\n";
    }
    return text + "    }\n";
}

std::string ikev2EapSecret(const Ikev2Eap& eap) {
    return "    eap-account {\n"
           "        id = " +
           settingsQuoted(eap.account) +
           "\n"
           "        secret = " +
           hexadecimal(eap.password) +
           "\n"
           "    }\n";
}

std::string settingsQuoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\t':
                quoted += "\\t";
                break;
            default:
                quoted += c;
        }
    }
    return quoted + "\"";
}

}  // namespace vpnd
