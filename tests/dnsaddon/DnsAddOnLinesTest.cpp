// The administrator lines of the DNS add-on checkbox, and the zone that its two appends make.
#include <filesystem>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "exec/ShellQuote.h"
#include "exec/ShellRunners.h"
#include "exec/auth/RecordingAuthorization.h"
#include "tests/support/ControllerHarness.h"

namespace {

namespace fs = std::filesystem;
using exec::RecordingAuthorization;
using testing::ElementsAre;

// Clicks the add-on checkbox on a controller whose administrator runs go to a recording double,
// and compares the shell lines it kept with the expected text. The responder chooses what the
// host-name run prints, and the harness supplies the address field and the button; both must be
// set before the click. Tests pick lines by position: unpacking is 0, the owner change 1, the host
// name 2, the address record 3 and the alias 4. The HostName tests also run the last two lines for
// real, on a scratch copy of the zone.
constexpr const char* kZoneFile = "/usr/local/vpndns/var/named/db.home.";
constexpr const char* kHostNameCommand = "/bin/hostname -s";

std::string appendLine(const std::string& quotedRecord) {
    return "/bin/echo " + quotedRecord + " >> " + kZoneFile;
}

// Answers the host-name command with `output`, or refuses that one run when there is none; every
// other line writes nothing.
RecordingAuthorization::Responder answeringHostNameWith(std::optional<std::string> output) {
    return [output](const RecordingAuthorization::Invocation& run) {
        if (run.arguments.size() != 2 || run.arguments[1] != kHostNameCommand) {
            return RecordingAuthorization::Reply{};
        }
        if (!output) return RecordingAuthorization::Reply{exec::errAuthorizationDenied, ""};
        return RecordingAuthorization::Reply{exec::errAuthorizationSuccess, *output};
    };
}

class DnsAddOnLines : public testing::Test {
  protected:
    DnsAddOnLines() : harness(authorization) {
        harness.createAuthorization();
        authorization.setResponder(answeringHostNameWith("myhost\n"));
        harness.layout.myComputerIP.setStringValue("192.0.2.53");
    }

    // The new state is put on the button before the action is sent, since the action decides
    // between installing and removing by that state.
    void clickCheckbox(int newState) {
        harness.layout.useWABButton.setState(newState);
        harness.controller.useWABAction(&harness.layout.useWABButton);
    }

    // Declared before the harness, which is built with it, so it exists first and is destroyed
    // last.
    RecordingAuthorization authorization;
    testsupport::ControllerHarness harness;
};

TEST_F(DnsAddOnLines, SwitchingOnUnpacksSetsTheOwnerAndAppendsBothRecords) {
    clickCheckbox(toolkit::NSOnState);

    const std::string archive = harness.bundle.resourcePath() + "/vpndns.bgz";
    // ElementsAre also fixes the order and the count. The owner change comes before the appends,
    // and the host name must be known before the alias line can be built. The tabs are real tab
    // characters inside the single quotes.
    EXPECT_THAT(
        authorization.shellLines(),
        ElementsAre("/usr/bin/tar -C /usr/local -xjf '" + archive + "'",
                    "/usr/sbin/chown -R root:wheel /usr/local/vpndns", kHostNameCommand,
                    appendLine("'ns\t\tA\t192.0.2.53'"), appendLine("'myhost\t\tCNAME\tns'")));
    for (const auto& run : authorization.invocations()) {
        EXPECT_EQ(run.tool, "/bin/sh");
        // Both sides must be the one reference that createAuthorization made; a run with another
        // reference would fail here.
        EXPECT_EQ(run.authorization, harness.controller.myAuthorizationRef);
    }
}

TEST_F(DnsAddOnLines, ArchivePathWithAQuoteStaysOneWord) {
    testsupport::TemporaryFolder folder;
    // A second controller writes to the same recorder. Index 0 below is still its line, because
    // the fixture's own controller has not been clicked.
    testsupport::ControllerHarness quoted(authorization, folder / "it's here.app/Contents");
    quoted.createAuthorization();
    quoted.layout.useWABButton.setState(toolkit::NSOnState);

    // With a null sender the action has to take the state from the layout's button, not from its
    // argument.
    quoted.controller.useWABAction(nullptr);

    // The quote in the folder name closes the quoted word, is written as \' and opens the word
    // again, so "it's" becomes it'\''s.
    EXPECT_EQ(authorization.shellLines().at(0),
              "/usr/bin/tar -C /usr/local -xjf '" + folder.path() +
                  "/it'\\''s here.app/Contents/Resources/vpndns.bgz'");
}

class SwitchedOff : public DnsAddOnLines, public testing::WithParamInterface<int> {};

TEST_P(SwitchedOff, RemovesTheTreeWithOneLine) {
    clickCheckbox(GetParam());

    EXPECT_THAT(authorization.shellLines(), ElementsAre("/bin/rm -rf /usr/local/vpndns"));
}

// Anything but on counts as off, the mixed state (-1) included.
INSTANTIATE_TEST_SUITE_P(States, SwitchedOff, testing::Values(toolkit::NSOffState, -1));

struct FieldCase {
    const char* name;
    std::string text;
    std::string quotedRecord;
    bool enabled = true;  // the status display disables the field while the daemon runs
};

void PrintTo(const FieldCase& field, std::ostream* out) { *out << field.name; }

class FieldText : public DnsAddOnLines, public testing::WithParamInterface<FieldCase> {};

// Only an address reaches the zone; anything else leaves the record as an empty field does.
TEST_P(FieldText, ReachesTheZoneOnlyAsAnAddress) {
    harness.layout.myComputerIP.setStringValue(GetParam().text);
    harness.layout.myComputerIP.setEnabled(GetParam().enabled);

    clickCheckbox(toolkit::NSOnState);

    EXPECT_EQ(authorization.shellLines().at(3), appendLine(GetParam().quotedRecord));
}

const std::string kNoAddress = "'ns\t\tA\t'";

INSTANTIATE_TEST_SUITE_P(
    Texts, FieldText,
    testing::Values(
        FieldCase{"Empty", "", kNoAddress}, FieldCase{"Address", "10.0.8.1", "'ns\t\tA\t10.0.8.1'"},
        FieldCase{"LineBreakThenInclude", "192.0.2.53\n$INCLUDE /etc/shadow", kNoAddress},
        FieldCase{"SingleQuote", "it's", kNoAddress},
        FieldCase{"ShellCharacters", "a b$HOME;`id`\"", kNoAddress},
        FieldCase{"TrailingBlank", "192.0.2.53 ", kNoAddress},
        FieldCase{"ShortForm", "10.1", kNoAddress},
        FieldCase{"LeadingZero", "10.0.8.01", kNoAddress},
        FieldCase{"IPv6", "2001:db8::1", kNoAddress},
        FieldCase{"DisabledWhileTheDaemonRuns", "192.0.2.7", "'ns\t\tA\t192.0.2.7'", false}),
    [](const testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

struct HostNameCase {
    const char* name;
    std::string output;
    std::string quotedRecord;
};

void PrintTo(const HostNameCase& host, std::ostream* out) { *out << host.name; }

class HostName : public DnsAddOnLines, public testing::WithParamInterface<HostNameCase> {
  protected:
    // Whether named-checkzone accepts the archive's zone with the two recorded appends run on a
    // copy of it.
    bool appendsMakeAValidZone() {
        const fs::path zone = scratch / "db.home.";
        // Works on a copy so that the source tree stays as it is for the other tests.
        fs::copy_file(QUILLON_VPNDNS_SOURCE "/var/named/db.home.", zone);
        const auto lines = authorization.shellLines();
        // The lines are copied, so they can be edited here, and run in their recorded order.
        for (std::string line : {lines.at(3), lines.at(4)}) {
            // rfind takes the last occurrence, which is the target after ">>", and leaves the
            // record's text alone.
            line.replace(line.rfind(kZoneFile), std::string(kZoneFile).size(),
                         exec::shellQuote(zone.string()));
            exec::runShellLineAsUser(line);
        }
        // The checker's own messages go to the error output, so the captured text is "valid"
        // exactly when the checker exits with 0.
        return exec::runShellLineAsUser("named-checkzone home. " + exec::shellQuote(zone.string()) +
                                        " >&2 && echo valid") == "valid\n";
    }

    // A new folder for each test, since copy_file throws when its target already exists.
    testsupport::TemporaryFolder scratch;
};

TEST_P(HostName, LastCharacterIsDroppedAndTheZoneStaysValid) {
    authorization.setResponder(answeringHostNameWith(GetParam().output));

    clickCheckbox(toolkit::NSOnState);

    // Stops here when a line is absent, because the checks below index up to 4.
    ASSERT_EQ(authorization.shellLines().size(), 5u);
    EXPECT_EQ(authorization.shellLines()[2], kHostNameCommand);
    EXPECT_EQ(authorization.shellLines()[4], appendLine(GetParam().quotedRecord));
    EXPECT_TRUE(appendsMakeAValidZone());
}

// Without a host name the second line is a zone comment: an alias with an empty owner would
// belong to "ns", beside its address, and named would refuse the zone.
const std::string kNoAlias = "'; no alias of ns: this machine'\\''s short host name is unknown'";

INSTANTIATE_TEST_SUITE_P(
    Outputs, HostName,
    testing::Values(HostNameCase{"NameAndLineFeed", "myhost\n", "'myhost\t\tCNAME\tns'"},
                    HostNameCase{"NoLineFeed", "myhost", "'myhos\t\tCNAME\tns'"},
                    HostNameCase{"OneLetterName", "m\n", "'m\t\tCNAME\tns'"},
                    HostNameCase{"OneCharacter", "\n", kNoAlias},
                    HostNameCase{"Empty", "", kNoAlias}),
    [](const testing::TestParamInfo<HostNameCase>& info) { return info.param.name; });

// A run refused after the add-on's files were unpacked: the records are not appended, and the one
// alert says what is there and what is not.
TEST_F(DnsAddOnLines, ARefusalAtTheHostNameEndsTheInstallAndTellsWhatWasDone) {
    authorization.setResponder(answeringHostNameWith(std::nullopt));

    clickCheckbox(toolkit::NSOnState);

    ASSERT_EQ(authorization.shellLines().size(), 3u);
    EXPECT_EQ(authorization.shellLines()[2], kHostNameCommand);
    ASSERT_EQ(harness.alerts.shown().size(), 1u);
    EXPECT_EQ(harness.alerts.shown()[0].message,
              "The DNS add-on was not installed: the administrator's name or password was not "
              "accepted.\n\nDone: the DNS add-on's files.\nNot done: this machine's records in "
              "the add-on's zone.");
}

// A dismissed dialog ends the action at its first line: nothing else is tried, nothing is shown,
// and the checkbox shows again what is installed.
TEST(DnsAddOnRefused, ACancelledDialogEndsTheInstallAtItsFirstLineAndTakesTheClickBack) {
    exec::RefusingAuthorization refusing;
    testsupport::ControllerHarness harness(refusing);
    harness.createAuthorization();
    harness.layout.useWABButton.setState(toolkit::NSOnState);

    harness.controller.useWABAction(nullptr);

    EXPECT_EQ(refusing.attempts(), 1);
    EXPECT_EQ(harness.controller.err, exec::errAuthorizationCanceled);
    EXPECT_TRUE(harness.alerts.shown().empty());
    EXPECT_EQ(harness.layout.useWABButton.state(), toolkit::NSOffState);
    EXPECT_THAT(harness.logged,
                ElementsAre("Install the DNS Add-on was cancelled at the administrator dialog; no "
                            "administrator line had run"));
}

}  // namespace
