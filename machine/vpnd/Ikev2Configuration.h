// charon's IKEv2 connections beside L2TP's IKEv1 ones, for the clients that no longer speak L2TP:
// one with the shared secret, one with EAP-MSCHAPv2 and the VPN account, where the server proves
// itself by its certificate. Both hand out addresses of IKEv2's own block, with the service's DNS
// servers and search domains.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "machine/vpnd/RuntimeLayout.h"
#include "machine/vpnd/ServicePlan.h"

namespace vpnd {

struct Ikev2Eap {
    std::string account;
    std::string password;
    // The server's certificate, x509/server.pem, and key, ecdsa/server.key, are in this folder.
    std::string credentials;
};

// The connections, inside swanctl.conf's "connections { }"; the EAP one only with `eap`.
std::string ikev2Connections(const RuntimeLayout& layout, const std::optional<Ikev2Eap>& eap);
// The address pool of `l2tp`'s IKEv2 block, inside "pools { }".
std::string ikev2Pool(const ServicePlan& l2tp);
// The account's EAP secret, inside "secrets { }".
std::string ikev2EapSecret(const Ikev2Eap& eap);

// `text` as one quoted string of strongSwan's settings syntax, which reads back as `text`.
std::string settingsQuoted(std::string_view text);

}  // namespace vpnd
