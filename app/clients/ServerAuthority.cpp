#include "app/clients/ServerAuthority.h"

#include <algorithm>

#include "foundation/FileContents.h"
#include "foundation/ServerNames.h"

namespace clients {

namespace {

constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::vector<std::string> serverNamesOf(const std::string& path) {
    return foundation::serverNameLines(foundation::contentsOfFile(path).value_or("")).names;
}

}  // namespace

std::optional<std::string> base64Decoded(std::string_view base64) {
    if (base64.empty() || base64.size() % 4 != 0) return std::nullopt;
    const std::size_t padding = base64.ends_with("==") ? 2 : base64.ends_with('=') ? 1 : 0;
    std::string bytes;
    unsigned buffer = 0;
    int bits = 0;
    for (std::size_t i = 0; i < base64.size() - padding; ++i) {
        const std::size_t value = kAlphabet.find(base64[i]);
        if (value == std::string_view::npos) return std::nullopt;
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xff));
        }
    }
    return bytes;
}

std::optional<std::string> pemCertificateBase64(std::string_view pem) {
    const std::size_t begin = pem.find(kBegin);
    if (begin == std::string_view::npos) return std::nullopt;
    const std::size_t bodyStart = begin + kBegin.size();
    const std::size_t end = pem.find(kEnd, bodyStart);
    if (end == std::string_view::npos) return std::nullopt;
    std::string body;
    for (const char c : pem.substr(bodyStart, end - bodyStart)) {
        if (c == '\n' || c == '\r' || c == ' ' || c == '\t') continue;
        body.push_back(c);
    }
    if (!base64Decoded(body)) return std::nullopt;
    return body;
}

ServerAuthority readServerAuthority(const std::string& certificatePath,
                                    const std::string& namesPath,
                                    const std::string& extraNamesPath) {
    ServerAuthority authority;
    if (const auto pem = foundation::contentsOfFile(certificatePath)) {
        authority.certificateBase64 = pemCertificateBase64(*pem);
    }
    authority.names = serverNamesOf(namesPath);
    authority.extraNames = serverNamesOf(extraNamesPath);
    return authority;
}

std::string pemOfBase64(std::string_view base64) {
    std::string pem = std::string(kBegin) + "\n";
    for (std::size_t at = 0; at < base64.size(); at += 64) {
        pem += std::string(base64.substr(at, 64)) + "\n";
    }
    return pem + std::string(kEnd) + "\n";
}

std::string certificateAdvice(const ServerAuthority& authority, std::string_view address) {
    if (!authority.certificateBase64) {
        return std::string(kNoAuthorityYet) +
               " Until then only IKEv2 with the shared secret and L2TP can be set up here.";
    }
    if (certificateNamesInclude(authority.names, address)) {
        return "The server's certificate names “" + std::string(address) +
               "”: IKEv2 clients with the account can check it.";
    }
    constexpr const char* kOtherServices =
        " IKEv2 with the shared secret and L2TP work at any address.";
    if (certificateNamesInclude(authority.extraNames, address)) {
        return "The server's certificate names “" + std::string(address) +
               "” from the server's next start: until then IKEv2 clients with the account (EAP) "
               "refuse it." +
               kOtherServices;
    }
    std::string names;
    for (const std::string& name : authority.names) names += (names.empty() ? "" : ", ") + name;
    const std::string carried =
        foundation::isServerName(address)
            ? ""
            : " A certificate can name an IPv4 address or a DNS name (letters, digits, hyphens "
              "and dots), not this.";
    return "The server's certificate does not name “" + std::string(address) + "” (it names " +
           (names.empty() ? std::string("nothing yet") : names) +
           "): IKEv2 clients with the account (EAP) will refuse it." + carried + kOtherServices;
}

bool certificateNamesInclude(const std::vector<std::string>& names, std::string_view address) {
    return std::ranges::any_of(
        names, [&](const std::string& name) { return foundation::sameServerName(name, address); });
}

bool canAddToCertificate(const ServerAuthority& authority, std::string_view address) {
    return authority.certificateBase64 && foundation::isServerName(address) &&
           !certificateNamesInclude(authority.names, address) &&
           !certificateNamesInclude(authority.extraNames, address);
}

}  // namespace clients
