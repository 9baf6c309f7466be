// The set-up sheet's "Add to the Server Certificate" for real: the running server, restarted by
// the action, issues its certificate for the chosen name by the same authority, and an IKEv2 EAP
// client that checks the server by that name takes it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/clients/ServerAuthority.h"
#include "tests/support/ServedVpn.h"

namespace {

using machine_test::runShell;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;
using testsupport::contentsOf;

constexpr const char* kServerCertificate = "/var/lib/vpnd/ikev2/x509/server.pem";

class ServerCertificateNameInSandbox : public testsupport::ServedVpnTest {
  protected:
    void SetUp() override { serve(testsupport::validSettingsForm()); }

    // The log of an IKEv2 EAP client that checks the server's certificate for `name`.
    static std::string eapClientFor(const std::string& name) {
        const auto form = testsupport::validSettingsForm();
        const std::string log =
            client("ikev2", {"eap", form.userName, testsupport::hexadecimal(form.passWord),
                             clients::kAuthorityCertificatePath, name})
                .output;
        client("leave");
        client("join");
        return log;
    }
};

TEST_F(ServerCertificateNameInSandbox, TheRestartedServersCertificateNamesTheChosenName) {
    const std::string authority = contentsOf(clients::kAuthorityCertificatePath);
    ASSERT_FALSE(authority.empty());
    EXPECT_THAT(eapClientFor("vpn.example.org"), Not(HasSubstr("established")));

    EXPECT_TRUE(harness.controller.setExtraServerNames({"vpn.example.org", "203.0.113.77"}));

    EXPECT_TRUE(harness.controller.checkVPND()) << contentsOf(testsupport::kDaemonLog);
    EXPECT_EQ(harness.layout.statusText.stringValue(), "Started");
    EXPECT_THAT(runShell(std::string("pki --print --in ") + kServerCertificate).output,
                HasSubstr(", vpn.example.org, 203.0.113.77\n"));
    EXPECT_EQ(runShell(std::string("openssl verify -CAfile ") + clients::kAuthorityCertificatePath +
                       " " + kServerCertificate)
                  .status,
              0);
    EXPECT_EQ(contentsOf(clients::kAuthorityCertificatePath), authority);
    EXPECT_EQ(runShell(std::string("stat -c '%U %a' ") + clients::kExtraServerNamesPath).output,
              "root 644\n");
    const clients::ServerAuthority read = clients::readServerAuthority();
    EXPECT_TRUE(clients::certificateNamesInclude(read.names, "vpn.example.org"));
    EXPECT_THAT(read.extraNames, testing::ElementsAre("vpn.example.org", "203.0.113.77"));

    EXPECT_THAT(eapClientFor("vpn.example.org"),
                AllOf(HasSubstr("authentication of 'vpn.example.org'"),
                      HasSubstr("IKE_SA server[1] established")))
        << contentsOf(testsupport::kDaemonLog);
}

}  // namespace
