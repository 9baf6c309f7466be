// The server's authority as the set-up reads it: the PEM's base64 and nothing else, the names
// the certificate carries, and what the sheet says of an address.
#include "app/clients/ServerAuthority.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "exec/ShellQuote.h"
#include "foundation/FileContents.h"
#include "machine/vpnd/CertificateStore.h"
#include "tests/clients/HexBytes.h"
#include "tests/support/Command.h"
#include "tests/support/TemporaryFolder.h"

namespace clients {
namespace {

using testing::HasSubstr;

TEST(ServerAuthority, ReadsTheCertificateAndTheNamesTheServerPublishes) {
    testsupport::TemporaryFolder folder;
    const std::string pem = folder / "ca.pem";
    const std::string names = folder / "names";
    ASSERT_TRUE(foundation::writeFileAtomically(
        pem, "-----BEGIN CERTIFICATE-----\r\nTUlJ\nQg==\n-----END CERTIFICATE-----\n"));
    ASSERT_TRUE(foundation::writeFileAtomically(names, "vpn.example.com\n192.0.2.7\n\n"));

    const ServerAuthority authority = readServerAuthority(pem, names);

    EXPECT_EQ(authority.certificateBase64, "TUlJQg==");
    EXPECT_EQ(base64Decoded(*authority.certificateBase64), "MIIB");
    EXPECT_THAT(authority.names, testing::ElementsAre("vpn.example.com", "192.0.2.7"));
    EXPECT_EQ(pemCertificateBase64(pemOfBase64(std::string(100, 'A'))), std::string(100, 'A'));
}

// The authority as vpnd makes it (its certificate store, with strongSwan's pki, in a folder of the
// test's): its base64 stands for the same DER that OpenSSL reads from the file, the names are the
// certificate's, and its common name is the one Apple's profile names as the issuer.
TEST(ServerAuthority, ReadsTheAuthorityAndTheNamesAsVpndMakesThem) {
    testsupport::TemporaryFolder folder;
    const vpnd::CertificateStore store(folder / "state");
    store.prepare({"vpn.example.com", "192.0.2.7"});
    const std::string pem = exec::shellQuote(store.authorityCertificate());
    const auto der = testsupport::runCommand("openssl x509 -in " + pem +
                                             " -outform DER | od -An -v -tx1 | tr -d ' \n'");
    ASSERT_EQ(der.exitStatus, 0);
    const auto subject =
        testsupport::runCommand("openssl x509 -in " + pem + " -noout -subject -nameopt RFC2253");
    EXPECT_THAT(subject.output, HasSubstr("CN=" + std::string(kAuthorityCommonName) + ","));

    const ServerAuthority authority =
        readServerAuthority(store.authorityCertificate(), store.issuedNames());

    ASSERT_TRUE(authority.certificateBase64.has_value());
    const auto decoded = base64Decoded(*authority.certificateBase64);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(clienttest::hexBytes(*decoded), der.output);
    EXPECT_THAT(authority.names, testing::ElementsAre("vpn.example.com", "192.0.2.7"));
}

TEST(ServerAuthority, IsAbsentUntilTheServerMadeItOrWhenItIsNoCertificate) {
    testsupport::TemporaryFolder folder;
    EXPECT_EQ(readServerAuthority(folder / "none.pem", folder / "none").certificateBase64,
              std::nullopt);
    for (const char* pem :
         {"", "-----BEGIN CERTIFICATE-----\nTUlJQg==\n",
          "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n",
          // Anything but base64 between the markers would reach the PowerShell line.
          "-----BEGIN CERTIFICATE-----\nTUlJ'; Remove-Item x; 'Qg==\n-----END CERTIFICATE-----\n",
          "-----BEGIN CERTIFICATE-----\nTUlJQ\n-----END CERTIFICATE-----\n"}) {
        EXPECT_EQ(pemCertificateBase64(pem), std::nullopt) << pem;
    }
}

TEST(ServerAuthority, TheAdviceTellsWhetherEapClientsWillTakeTheCertificate) {
    ServerAuthority authority{"TUlJQg==", {"vpn.example.com", "192.0.2.7"}, {"203.0.113.5"}};

    EXPECT_THAT(certificateAdvice(authority, "VPN.Example.com"), HasSubstr("can check it"));
    EXPECT_THAT(certificateAdvice(authority, "192.0.2.7"), HasSubstr("can check it"));
    const std::string refused = certificateAdvice(authority, "198.51.100.9");
    EXPECT_THAT(refused, HasSubstr("does not name “198.51.100.9”"));
    EXPECT_THAT(refused, HasSubstr("vpn.example.com, 192.0.2.7"));
    EXPECT_THAT(refused, HasSubstr("will refuse it"));
    EXPECT_THAT(refused, HasSubstr("shared secret"));
    // A name that merely ends like one of the certificate's is another name.
    EXPECT_THAT(certificateAdvice(authority, "192.0.2.77"), HasSubstr("will refuse it"));
    // Installed for the certificate, which gets it when the server next starts.
    EXPECT_THAT(certificateAdvice(authority, "203.0.113.5"),
                HasSubstr("names “203.0.113.5” from the server's next start"));
    EXPECT_THAT(certificateAdvice(authority, "2001:db8::1"),
                HasSubstr("A certificate can name an IPv4 address or a DNS name"));

    authority.certificateBase64.reset();
    EXPECT_THAT(certificateAdvice(authority, "vpn.example.com"),
                HasSubstr("Start the server once to make its certificate."));
}

// The sheet offers to add an address only where that helps and the certificate could carry it.
TEST(ServerAuthority, OffersToAddOnlyAnAddressTheCertificateCouldCarryAndLacks) {
    ServerAuthority authority{"TUlJQg==", {"vpn.example.com", "192.0.2.7"}, {"203.0.113.5"}};
    for (const char* address : {"198.51.100.9", "router.example.net", "xn--bcher-kva.example"}) {
        EXPECT_TRUE(canAddToCertificate(authority, address)) << address;
    }
    for (const char* address :
         {"VPN.example.com", "192.0.2.7", "203.0.113.5", "", "2001:db8::1", "a,b.example",
          "b\xc3\xbc"
          "cher.example",
          "name with blank", "x.example\nevil.example"}) {
        EXPECT_FALSE(canAddToCertificate(authority, address)) << address;
    }
    authority.certificateBase64.reset();
    EXPECT_FALSE(canAddToCertificate(authority, "198.51.100.9"));
}

// The server's extra names as installed, hostile lines and all: only server names are read.
TEST(ServerAuthority, ReadsTheExtraNamesTheServerWillAdd) {
    testsupport::TemporaryFolder folder;
    ASSERT_TRUE(foundation::writeFileAtomically(
        folder / "server-names",
        "router.example.net\nbad,name\n\n203.0.113.5\nROUTER.example.net\n"));
    const ServerAuthority authority =
        readServerAuthority(folder / "none.pem", folder / "none", folder / "server-names");
    EXPECT_THAT(authority.extraNames, testing::ElementsAre("router.example.net", "203.0.113.5"));
}

}  // namespace
}  // namespace clients
