// IKEv2's certificates, made on this machine with strongSwan's pki: a certificate authority made
// once, whose private key never leaves its root-only folder, and the server certificate it issues
// for the names clients reach the server by, issued again when those names change.
#pragma once

#include <string>
#include <vector>

#include "foundation/ServerNames.h"

namespace vpnd {

class CertificateStore {
  public:
    explicit CertificateStore(std::string folder) : folder_(std::move(folder)) {}

    // Makes the authority when it is missing, and issues the server certificate for `names` when
    // it is missing, a year old, older than the authority or made for other names. Throws
    // std::runtime_error naming the step that failed.
    void prepare(const std::vector<std::string>& names) const;

    // The folder of the server's certificate and key, as swanctl loads them: x509/server.pem and
    // ecdsa/server.key.
    std::string credentialFolder() const { return folder_ + "/ikev2"; }
    std::string serverCertificate() const { return credentialFolder() + "/x509/server.pem"; }
    // The authority's certificate, by which clients trust the server: readable by all.
    std::string authorityCertificate() const { return folder_ + "/ca.pem"; }
    // The names the server's certificate carries, one a line: readable by all, so that a client's
    // set-up can tell whether the address it hands out is one of them.
    std::string issuedNames() const { return folder_ + "/names"; }
    // The administrator's own names for the server (a router's public address, a DNS name), one
    // a line, that the certificate carries beside the machine's.
    std::string extraNamesFile() const { return folder_ + "/server-names"; }

    // The names to issue the certificate for: `machine`, then those of the extra names file that
    // are server names and not among them; the file's other lines are answered as refused.
    foundation::ServerNameLines certificateNames(const std::vector<std::string>& machine) const;

  private:
    std::string authorityFolder() const { return folder_ + "/authority"; }
    std::string authorityKey() const { return authorityFolder() + "/ca.key"; }
    std::string serverKey() const { return credentialFolder() + "/ecdsa/server.key"; }

    void makeAuthority() const;
    void issueServerCertificate(const std::vector<std::string>& names) const;

    std::string folder_;
};

// The names of this machine that its certificate may carry: its host name when that is a DNS
// name, then the IPv4 addresses of its interfaces but loopback's.
std::vector<std::string> machineNames();

}  // namespace vpnd
