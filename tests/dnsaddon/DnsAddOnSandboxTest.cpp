// The DNS add-on switched on and off for real in the sandbox: the unpacked tree, its owner, the
// seeded zone, and the add-on's own named answering for it.
#include <grp.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "exec/ShellQuote.h"
#include "exec/ShellRunners.h"
#include "exec/auth/DirectAuthorization.h"
#include "foundation/FileContents.h"
#include "tests/support/ControllerHarness.h"
#include "tests/support/SandboxMachine.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTree = "/usr/local/vpndns";
constexpr const char* kZoneFile = "/usr/local/vpndns/var/named/db.home.";
const std::string kArchiveZone = QUILLON_VPNDNS_SOURCE "/var/named/db.home.";

std::string contentsOf(const std::string& path) {
    return foundation::contentsOfFile(path).value_or("<unreadable>");
}

// The two records an install appends for `address` and `hostName`.
std::string seededRecords(const std::string& address, const std::string& hostName) {
    return "ns\t\tA\t" + address + "\n" + hostName + "\t\tCNAME\tns\n";
}

class DnsAddOnInSandbox : public testing::Test {
  protected:
    DnsAddOnInSandbox() : harness(authorization) { harness.createAuthorization(); }

    void SetUp() override { ASSERT_TRUE(testsupport::insideSandboxMachine()); }

    void provideArchive() {
        fs::copy_file(QUILLON_VPNDNS_ARCHIVE, harness.contents / "Resources" / "vpndns.bgz");
    }

    void clickCheckbox(int newState) {
        harness.layout.useWABButton.setState(newState);
        harness.controller.useWABAction(&harness.layout.useWABButton);
    }

    void install(const std::string& address) {
        harness.layout.myComputerIP.setStringValue(address);
        clickCheckbox(toolkit::NSOnState);
    }

    // The checkbox after a status refresh, from whatever it showed before.
    int checkboxAfterRefreshFrom(int shown) {
        harness.layout.useWABButton.setState(shown);
        harness.controller.setState();
        return harness.layout.useWABButton.state();
    }

    static std::string shortHostName() {
        std::string name = exec::runShellLineAsUser("/bin/hostname -s").value_or("");
        if (!name.empty()) name.pop_back();
        return name;
    }

    exec::DirectAuthorization authorization;
    testsupport::ControllerHarness harness;
};

TEST_F(DnsAddOnInSandbox, SwitchingOnInstallsAZoneThatTheAddOnsNamedServes) {
    const std::string host = shortHostName();
    ASSERT_FALSE(host.empty());
    provideArchive();

    install("192.0.2.53");

    ASSERT_TRUE(fs::is_directory(kTree));
    const gid_t wheel = ::getgrnam("wheel")->gr_gid;
    for (const auto& entry : fs::recursive_directory_iterator(kTree)) {
        struct stat status {};
        ASSERT_EQ(::lstat(entry.path().c_str(), &status), 0) << entry.path();
        EXPECT_EQ(status.st_uid, 0u) << entry.path();
        EXPECT_EQ(status.st_gid, wheel) << entry.path();
    }
    EXPECT_EQ(contentsOf(kZoneFile), contentsOf(kArchiveZone) + seededRecords("192.0.2.53", host));
    EXPECT_EQ(exec::runShellLineAsUser(std::string("named-checkzone home. ") + kZoneFile +
                                       " >&2 && echo valid"),
              "valid\n");

    const std::string alias = host + ".home.";
    EXPECT_EQ(exec::runShellLineAsUser("unshare --net /bin/sh " +
                                       exec::shellQuote(QUILLON_ASK_ADDON_SERVER) + " ns.home. A " +
                                       exec::shellQuote(alias) + " CNAME " +
                                       exec::shellQuote(alias) + " A"),
              "ns.home. A: 192.0.2.53\n" + alias + " CNAME: ns.home.\n" + alias +
                  " A: ns.home. 192.0.2.53\n");

    EXPECT_EQ(checkboxAfterRefreshFrom(toolkit::NSOffState), toolkit::NSOnState);
}

TEST_F(DnsAddOnInSandbox, SwitchingOnOverAnInstalledTreeStartsFromTheArchivesZone) {
    provideArchive();
    install("192.0.2.53");

    install("192.0.2.54");

    EXPECT_EQ(contentsOf(kZoneFile),
              contentsOf(kArchiveZone) + seededRecords("192.0.2.54", shortHostName()));
}

TEST_F(DnsAddOnInSandbox, SwitchingOffRemovesTheWholeTreeWithItsChanges) {
    provideArchive();
    install("192.0.2.53");
    ASSERT_TRUE(foundation::writeFileAtomically(std::string(kTree) + "/local-notes", "kept?\n"));

    clickCheckbox(toolkit::NSOffState);

    EXPECT_FALSE(fs::exists(kTree));
    EXPECT_EQ(checkboxAfterRefreshFrom(toolkit::NSOnState), toolkit::NSOffState);
}

// A text that is no address reaches neither the shell nor the zone: its record is left as an
// empty field leaves it.
class FieldTextInSandbox : public DnsAddOnInSandbox,
                           public testing::WithParamInterface<std::string> {};

TEST_P(FieldTextInSandbox, RunsNothingAndLeavesTheAddressOut) {
    const std::string marker = "/tmp/quillon-field-text-ran";
    provideArchive();

    install(GetParam());

    EXPECT_EQ(contentsOf(kZoneFile), contentsOf(kArchiveZone) + seededRecords("", shortHostName()));
    EXPECT_FALSE(fs::exists(marker));
}

INSTANTIATE_TEST_SUITE_P(Texts, FieldTextInSandbox,
                         testing::Values("192.0.2.53'; touch /tmp/quillon-field-text-ran; '",
                                         "$(touch /tmp/quillon-field-text-ran) $HOME",
                                         "`touch /tmp/quillon-field-text-ran`; \"a b\"",
                                         "192.0.2.53\n$INCLUDE /etc/shadow"));

TEST_F(DnsAddOnInSandbox, MissingArchiveLeavesNoTreeAndTheRefreshShowsOff) {
    install("192.0.2.53");

    EXPECT_FALSE(fs::exists(kTree));
    EXPECT_EQ(checkboxAfterRefreshFrom(toolkit::NSOnState), toolkit::NSOffState);
}

}  // namespace
