#include "machine/vpnd/CertificateStore.h"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <cerrno>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "foundation/FileContents.h"
#include "machine/vpnd/AddressPlan.h"
#include "machine/vpnd/DnsName.h"
#include "machine/vpnd/ShortCommand.h"

namespace vpnd {

namespace {

constexpr const char* kPki = "/usr/bin/pki";
constexpr const char* kAuthorityName = "O=VPN Quillon, CN=VPN Quillon certificate authority";
constexpr const char* kAuthorityLifetimeDays = "3650";
// Within what Apple's clients accept of a server certificate; issued again after a year.
constexpr const char* kServerLifetimeDays = "825";
constexpr std::time_t kServerReissueSeconds = 365L * 24 * 60 * 60;

// A folder of root's with `mode`, made when missing; one that is something else is refused.
void makeFolder(const std::string& path, mode_t mode) {
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) {
        throw std::system_error(errno, std::generic_category(), "cannot make " + path);
    }
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != 0) {
        throw std::runtime_error(path + " is not a folder of root's");
    }
    if (::chmod(path.c_str(), mode) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot set the mode of " + path);
    }
}

std::optional<std::time_t> modified(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return status.st_mtime;
}

// Runs pki with `arguments` and keeps what it prints in `file`, which only a complete result
// replaces; its mode is `mode`.
void pkiInto(const std::string& file, std::vector<std::string> arguments, mode_t mode,
             const std::string& step) {
    arguments.insert(arguments.begin(), kPki);
    arguments.insert(arguments.end(), {"--outform", "pem"});
    const auto made = shortCommandOutput(arguments);
    if (!made || made->empty() ||
        !foundation::writeFileAtomically(file, *made, foundation::FileAccess::OwnerOnly) ||
        ::chmod(file.c_str(), mode) != 0) {
        throw std::runtime_error("pki could not " + step);
    }
}

}  // namespace

void CertificateStore::prepare(const std::vector<std::string>& names) const {
    makeFolder(folder_, 0755);
    makeFolder(authorityFolder(), 0700);
    makeFolder(credentialFolder(), 0700);
    makeFolder(credentialFolder() + "/x509", 0700);
    makeFolder(credentialFolder() + "/ecdsa", 0700);
    if (!modified(authorityKey()) || !modified(authorityCertificate())) makeAuthority();

    const auto issued = modified(serverCertificate());
    const bool current =
        issued && *issued >= *modified(authorityCertificate()) &&
        std::time(nullptr) - *issued < kServerReissueSeconds &&
        foundation::contentsOfFile(issuedNames()) == foundation::serverNamesText(names);
    if (!current) issueServerCertificate(names);
}

void CertificateStore::makeAuthority() const {
    if (!modified(authorityKey())) {
        pkiInto(authorityKey(), {"--gen", "--type", "ecdsa", "--size", "384"}, 0600,
                "make the certificate authority's key");
    }
    pkiInto(authorityCertificate(),
            {"--self", "--ca", "--lifetime", kAuthorityLifetimeDays, "--in", authorityKey(),
             "--type", "ecdsa", "--dn", kAuthorityName},
            0644, "make the certificate authority's certificate");
}

void CertificateStore::issueServerCertificate(const std::vector<std::string>& names) const {
    if (!modified(serverKey())) {
        pkiInto(serverKey(), {"--gen", "--type", "ecdsa", "--size", "384"}, 0600,
                "make the server's key");
    }
    std::vector<std::string> arguments{"--issue",
                                       "--in",
                                       serverKey(),
                                       "--type",
                                       "priv",
                                       "--cacert",
                                       authorityCertificate(),
                                       "--cakey",
                                       authorityKey(),
                                       "--lifetime",
                                       kServerLifetimeDays,
                                       "--flag",
                                       "serverAuth",
                                       "--dn",
                                       "O=VPN Quillon, CN=" + names.front()};
    for (const std::string& name : names) arguments.insert(arguments.end(), {"--san", name});
    pkiInto(serverCertificate(), arguments, 0600, "issue the server's certificate");
    const std::string record = issuedNames();
    if (!foundation::writeFileAtomically(record, foundation::serverNamesText(names),
                                         foundation::FileAccess::OwnerOnly) ||
        ::chmod(record.c_str(), 0644) != 0) {
        throw std::runtime_error("cannot write " + record);
    }
}

foundation::ServerNameLines CertificateStore::certificateNames(
    const std::vector<std::string>& machine) const {
    foundation::ServerNameLines lines =
        foundation::serverNameLines(foundation::contentsOfFile(extraNamesFile()).value_or(""));
    std::vector<std::string> names = machine;
    for (const std::string& name : lines.names) names = foundation::withServerName(names, name);
    lines.names = std::move(names);
    return lines;
}

std::vector<std::string> machineNames() {
    std::vector<std::string> names;
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0 && isDnsName(host)) names.emplace_back(host);
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) return names;
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        const std::uint32_t value = ntohl(address->sin_addr.s_addr);
        if ((value >> 24) == 127) continue;
        names.push_back(dottedQuad(value));
    }
    ::freeifaddrs(interfaces);
    return names;
}

}  // namespace vpnd
