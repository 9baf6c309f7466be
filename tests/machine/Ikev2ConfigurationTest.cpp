// IKEv2 beside L2TP over IPSec: charon's connections, pool and EAP secret, that no text of the
// form changes what they mean, and the certificates it is served with.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/FileContents.h"
#include "machine/vpnd/CertificateStore.h"
#include "machine/vpnd/CharonConfiguration.h"
#include "machine/vpnd/ServingPlan.h"
#include "tests/machine/ShellRun.h"
#include "tests/support/TemporaryFolder.h"

namespace machine_test {
namespace {

using testing::HasSubstr;
using testing::Not;

vpnd::ServedService service(const char* subType) {
    vpnd::ServedService served;
    served.name = std::string("com.apple.ppp.") + (subType[0] == 'L' ? "l2tp" : "pptp");
    served.subType = subType;
    served.firstAddress = "10.0.0.20";
    served.lastAddress = "10.0.0.30";
    served.dnsServers = {"10.1", "8.8.8.8"};
    served.searchDomains = {"home.example"};
    served.sharedSecret = subType[0] == 'L' ? "secret" : "";
    return served;
}

const vpnd::RuntimeLayout kLayout{"/var/run/vpnd"};
const vpnd::Ikev2Eap kEap{"alice", "pass word", "/var/lib/vpnd/ikev2"};

vpnd::ServicePlan l2tpPlan(std::vector<std::string> searchDomains = {"home.example"}) {
    auto served = service("L2TP");
    served.searchDomains = std::move(searchDomains);
    return vpnd::planServices({{served}, "alice", "password"}).front();
}

TEST(Ikev2ConfigurationTest, BothConnectionsHandOutTheirBlockWithTheDnsServersAndSearchDomain) {
    const std::string conf = vpnd::swanctlConf(l2tpPlan(), kLayout, kEap);
    for (const char* part :
         {"\n    ikev2-psk {\n        version = 2\n", "\n    ikev2-eap {\n        version = 2\n",
          "\n            auth = eap-mschapv2\n            eap_id = %any\n",
          // Answers as the name a client asks for (Apple's send their RemoteIdentifier) when
          // the certificate carries it, and as its address to a client that asks for none.
          "\n            auth = pubkey\n            certs = server.pem\n            id = %any\n",
          "\n        pools = ikev2\n        mobike = yes\n",
          "\n                local_ts = 0.0.0.0/0\n",
          "\n                updown = \"/var/run/vpnd/updown.ikev2-eap\"\n",
          "\npools {\n    ikev2 {\n        addrs = 10.0.0.26-10.0.0.30\n"
          "        dns = 10.0.0.1, 8.8.8.8\n        25 = home.example\n    }\n}\n",
          "\n    eap-account {\n        id = \"alice\"\n"
          "        secret = 0x7061737320776f7264\n    }\n"}) {
        EXPECT_THAT(conf, HasSubstr(part));
    }
    // Strongest first, and nothing weaker than what L2TP's IKEv1 accepts (whose 3DES is for the
    // L2TP clients alone).
    const std::string ikev2 = conf.substr(conf.find("    ikev2-psk {"));
    EXPECT_THAT(ikev2, HasSubstr("proposals = aes256gcm16-prfsha384-ecp384, "));
    for (const char* weak : {"des", "md5", "modp768", "modp1536"}) {
        EXPECT_THAT(ikev2, Not(HasSubstr(weak))) << weak;
    }
    // Without a certificate, IKEv2 is served with the shared secret alone.
    const std::string pskOnly = vpnd::swanctlConf(l2tpPlan(), kLayout, std::nullopt);
    EXPECT_THAT(pskOnly, HasSubstr("\n    ikev2-psk {\n"));
    EXPECT_THAT(pskOnly, Not(HasSubstr("eap")));
}

// A text of strongSwan's settings syntax read as its lexer reads a quoted string: \n, \r and \t
// stand for themselves, a backslash before any other byte for that byte. Answers the text and
// what follows the closing quote.
std::pair<std::string, std::string> readQuoted(const std::string& text) {
    if (text.empty() || text.front() != '"') return {"<not quoted>", text};
    std::string value;
    for (std::size_t at = 1; at < text.size(); ++at) {
        if (text[at] == '"') return {value, text.substr(at + 1)};
        if (text[at] == '\r') return {"<bare carriage return>", ""};
        if (text[at] != '\\') {
            value += text[at];
            continue;
        }
        const char next = text[++at];
        value += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
    }
    return {"<unterminated>", ""};
}

class HostileAccountTest : public testing::TestWithParam<std::string> {};

TEST_P(HostileAccountTest, IsTheEapSecretsIdentityAsTypedAndEndsItsLine) {
    vpnd::Ikev2Eap eap = kEap;
    eap.account = GetParam();
    const std::string secret = vpnd::ikev2EapSecret(eap);
    const std::string prefix = "    eap-account {\n        id = ";
    ASSERT_TRUE(secret.starts_with(prefix));
    const auto [identity, rest] = readQuoted(secret.substr(prefix.size()));
    EXPECT_EQ(identity, GetParam());
    EXPECT_EQ(rest, "\n        secret = 0x7061737320776f7264\n    }\n");
}

INSTANTIATE_TEST_SUITE_P(Texts, HostileAccountTest,
                         testing::Values("with blank", "quote\"d", "hash # comment", "back\\slash",
                                         "trailing\\", "new\nline }\nsecrets {", "tab\tand\rcr",
                                         "gr\xc3\xbc\xc3\x9f", "${HOME}$(id)", "%any"));

TEST(Ikev2ConfigurationTest, OnlySearchDomainsThatAreDnsNamesAreOffered) {
    const std::string conf = vpnd::swanctlConf(
        l2tpPlan({"good.example", "bad\n    }\n}\nsecrets {", "has space", "10.0.0.9", "-x", ""}),
        kLayout, kEap);
    EXPECT_THAT(conf, HasSubstr("\n        25 = good.example\n    }\n}\n"));
    // No search domain at all: no attribute.
    EXPECT_THAT(vpnd::swanctlConf(l2tpPlan({"not a name"}), kLayout, kEap),
                Not(HasSubstr("        25 = ")));
}

std::string printed(const std::string& certificate) {
    return runShell("pki --print --in " + certificate + " 2>/dev/null").output;
}

mode_t modeOf(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// pki for real, in a folder of the test's: the authority is made once and kept; the server's
// certificate names what it is asked to and is issued again when that changes.
TEST(CertificateStoreTest, MakesTheAuthorityOnceAndIssuesTheServersCertificateForItsNames) {
    testsupport::TemporaryFolder folder;
    const vpnd::CertificateStore store(folder / "state");
    store.prepare({"vpn.example", "192.0.2.1"});
    const std::string server = store.credentialFolder() + "/x509/server.pem";
    EXPECT_THAT(printed(server), AllOf(HasSubstr("subject:  \"O=VPN Quillon, CN=vpn.example\""),
                                       HasSubstr("altNames:  vpn.example, 192.0.2.1"),
                                       HasSubstr("flags:     serverAuth")));
    EXPECT_EQ(runShell("pki --verify --in " + server + " --cacert " + store.authorityCertificate() +
                       " >/dev/null 2>&1")
                  .status,
              0);
    // The authority's certificate is for all to read; its key is root's alone, apart from what
    // swanctl loads.
    EXPECT_EQ(modeOf(store.authorityCertificate()), 0644u);
    EXPECT_EQ(foundation::contentsOfFile(store.issuedNames()), "vpn.example\n192.0.2.1\n");
    EXPECT_EQ(modeOf(store.issuedNames()), 0644u);
    EXPECT_EQ(modeOf(folder / "state/authority"), 0700u);
    EXPECT_EQ(modeOf(store.credentialFolder()), 0700u);
    EXPECT_EQ(runShell("grep -rl 'PRIVATE KEY' " + store.credentialFolder()).output,
              store.credentialFolder() + "/ecdsa/server.key\n");

    const auto authority = foundation::contentsOfFile(store.authorityCertificate());
    const auto issued = foundation::contentsOfFile(server);
    store.prepare({"vpn.example", "192.0.2.1"});
    EXPECT_EQ(foundation::contentsOfFile(server), issued);

    store.prepare({"vpn.example", "198.51.100.4"});
    EXPECT_THAT(printed(server), HasSubstr("altNames:  vpn.example, 198.51.100.4"));
    EXPECT_EQ(foundation::contentsOfFile(store.authorityCertificate()), authority);
}

// The administrator's own names, as the set-up sheet installs them, go into the certificate
// after the machine's, issued by the same authority; no other line of the file reaches pki.
TEST(CertificateStoreTest, TheExtraNamesFileAddsItsServerNamesAndNothingElse) {
    testsupport::TemporaryFolder folder;
    const vpnd::CertificateStore store(folder / "state");
    store.prepare({"vpn.example", "192.0.2.1"});
    const auto authority = foundation::contentsOfFile(store.authorityCertificate());
    const std::string longLabel(64, 'a');
    const std::vector<std::string> hostile{
        "with,comma.example",   "CN=evil.example",
        "quote\"d.example",     "shell$(id).example",
        "back`tick`.example",   "semi;colon.example",
        longLabel + ".example", "gr\xc3\xbc\xc3\x9f.example",
        "trailing.example.",    "-leading.example",
        "192.0.2.300",          "1.2.3",
        "user@mail.example",    "carriage\r",
        " blank.example",
    };
    std::string file = "router.example.net\n";
    for (const std::string& line : hostile) file += line + "\n";
    file += "split,\nline.example\n203.0.113.9\nVPN.example\n";
    ASSERT_TRUE(foundation::writeFileAtomically(store.extraNamesFile(), file));

    const foundation::ServerNameLines lines = store.certificateNames({"vpn.example", "192.0.2.1"});
    EXPECT_THAT(lines.names, testing::ElementsAre("vpn.example", "192.0.2.1", "router.example.net",
                                                  "line.example", "203.0.113.9"));
    // Every hostile line and "split,": a name split by a line feed is two lines, judged one by one.
    EXPECT_EQ(lines.refused.size(), hostile.size() + 1);

    store.prepare(lines.names);
    const std::string server = store.serverCertificate();
    EXPECT_THAT(printed(server),
                AllOf(HasSubstr("subject:  \"O=VPN Quillon, CN=vpn.example\""),
                      HasSubstr("altNames:  vpn.example, 192.0.2.1, router.example.net, "
                                "line.example, 203.0.113.9\n")));
    EXPECT_EQ(
        runShell("openssl verify -CAfile " + store.authorityCertificate() + " " + server).status,
        0);
    EXPECT_EQ(foundation::contentsOfFile(store.authorityCertificate()), authority);
}

}  // namespace
}  // namespace machine_test
