#include "app/clients/WindowsSetup.h"

#include <array>

#include "app/clients/ServerAuthority.h"

namespace clients {

namespace {

// The apostrophe and, in UTF-8, the four typographic single quotes.
constexpr std::array<std::string_view, 5> kSingleQuotes = {"'", "\u2018", "\u2019", "\u201A",
                                                           "\u201B"};

}  // namespace

std::string powerShellQuoted(std::string_view text) {
    std::string quoted = "'";
    while (!text.empty()) {
        std::size_t length = 1;
        for (const std::string_view quote : kSingleQuotes) {
            if (text.starts_with(quote)) {
                quoted += quote;
                length = quote.size();
                break;
            }
        }
        quoted += text.substr(0, length);
        text.remove_prefix(length);
    }
    return quoted + "'";
}

namespace {

std::string addLine(const ClientConnection& connection, std::string_view secretWord) {
    return "Add-VpnConnection -Name " + powerShellQuoted(connection.name) + " -ServerAddress " +
           powerShellQuoted(connection.serverAddress) + " -TunnelType L2tp -L2tpPsk " +
           std::string(secretWord) +
           " -AuthenticationMethod MSChapv2 -EncryptionLevel Required -Force -RememberCredential";
}

std::string removeLine(const ClientConnection& connection) {
    return "Remove-VpnConnection -Name " + powerShellQuoted(connection.name) +
           " -Force -ErrorAction SilentlyContinue; ";
}

std::string replaceLine(const ClientConnection& connection, std::string_view secretWord) {
    return removeLine(connection) + addLine(connection, secretWord);
}

// Expanded by PowerShell in argument mode; the name holds no blank.
constexpr const char* kAuthorityFile = "$env:TEMP\\vpn-quillon-authority.cer";

}  // namespace

std::string addVpnConnectionLine(const ClientConnection& connection) {
    return addLine(connection, powerShellQuoted(connection.sharedSecret));
}

std::string replaceVpnConnectionLine(const ClientConnection& connection) {
    return replaceLine(connection, powerShellQuoted(connection.sharedSecret));
}

std::string replaceIkev2ConnectionLine(const ClientConnection& connection,
                                       std::string_view authorityBase64) {
    // Set-Content writes each string of the list on a line of its own: the PEM file, line by line.
    const std::string pem = pemOfBase64(authorityBase64);
    std::string lines;
    for (std::size_t start = 0; start < pem.size();) {
        const std::size_t end = pem.find('\n', start);
        lines += (lines.empty() ? "" : ",") + powerShellQuoted(pem.substr(start, end - start));
        start = end + 1;
    }
    return std::string("Set-Content -Path ") + kAuthorityFile + " -Value " + lines +
           "; Import-Certificate -FilePath " + kAuthorityFile +
           " -CertStoreLocation Cert:\\LocalMachine\\Root; Remove-Item -Path " + kAuthorityFile +
           "; " + removeLine(connection) + "Add-VpnConnection -Name " +
           powerShellQuoted(connection.name) + " -ServerAddress " +
           powerShellQuoted(connection.serverAddress) +
           " -TunnelType Ikev2 -AuthenticationMethod Eap -EncryptionLevel Required -Force "
           "-RememberCredential; Set-VpnConnectionIPsecConfiguration -ConnectionName " +
           powerShellQuoted(connection.name) +
           " -AuthenticationTransformConstants GCMAES256 -CipherTransformConstants GCMAES256 "
           "-EncryptionMethod AES256 -IntegrityCheckMethod SHA384 -DHGroup ECP384 -PfsGroup None "
           "-Force";
}

std::string replaceVpnConnectionLineHidingTheSecret(const ClientConnection& connection) {
    return replaceLine(connection, kHiddenSecretWord);
}

}  // namespace clients
