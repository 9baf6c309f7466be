// The controller's install step of a staging file: the administrator line it runs, what it gives
// back, and the staging folder removed whatever happened.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "exec/StagingFile.h"
#include "exec/auth/RecordingAuthorization.h"
#include "tests/support/ControllerHarness.h"
#include "tests/support/ScopedTmpdir.h"
#include "tests/support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;
using exec::RecordingAuthorization;
using testing::ElementsAre;

// The tests put a recording double behind the controller, so an install asks for its administrator
// line but no real command touches the machine. SetUp obtains the authorization first and then
// makes a staging file in a private TMPDIR. Each test passes that path to
// installStagingFileWithCommandTo and looks at the recorded shell line, the returned output, the
// controller's err and what is left in the temporary folder.
class InstallStagingFile : public testing::Test {
  protected:
    void SetUp() override {
        // ScopedTmpdir has only named this folder so far; it must exist before makeStagingFile can
        // create anything inside it.
        fs::create_directory(temporary);
        app.createAuthorization();
        ASSERT_EQ(app.controller.err, exec::errAuthorizationSuccess);
        const auto path = exec::makeStagingFile("users.plist");
        ASSERT_TRUE(path);
        stagingPath = *path;
        std::ofstream(stagingPath) << "<plist/>";
    }

    RecordingAuthorization authorization;
    testsupport::ControllerHarness app{authorization};  // before TMPDIR changes: it makes a folder
    testsupport::TemporaryFolder folder;
    // Built from folder, and used in turn by tmpdir, so these three members must keep their order.
    const std::string temporary = folder / "tmp";
    const testsupport::ScopedTmpdir tmpdir{temporary};
    std::string stagingPath;
};

TEST_F(InstallStagingFile, RunsTheCommandOnTheQuotedStagingPathAndDestination) {
    app.controller.installStagingFileWithCommandTo(stagingPath, "/bin/cp -p", "/etc/ppp/");
    // The second call still gets its line recorded although the first has already removed the
    // staging folder, because the double needs no file to exist.
    app.controller.installStagingFileWithCommandTo(
        stagingPath, "/bin/mv", "/Library/Preferences/System Configuration/it's.plist");

    // The command goes in unquoted so that "-p" stays a separate word, while both paths are
    // quoted. The apostrophe in it's.plist closes the quotes, is escaped, and opens them again:
    // 'it'\''s.plist'.
    EXPECT_THAT(authorization.shellLines(),
                ElementsAre("/bin/cp -p '" + stagingPath + "' '/etc/ppp/'",
                            "/bin/mv '" + stagingPath +
                                "' '/Library/Preferences/System Configuration/it'\\''s.plist'"));
}

struct Outcome {
    const char* name;
    // What the double answers for the run, and therefore what err must hold afterwards.
    exec::OSStatus status;
    // Stands for a command such as mv, after which the staging folder is already empty when the
    // controller cleans up.
    bool movesTheFileAway;
};

void PrintTo(const Outcome& outcome, std::ostream* out) { *out << outcome.name; }

class InstallOutcome : public InstallStagingFile, public testing::WithParamInterface<Outcome> {};

TEST_P(InstallOutcome, GivesWhatTheRunGaveAndRemovesTheStagingFolder) {
    const Outcome& outcome = GetParam();
    const std::string installed = folder / "installed";
    authorization.setResponder([&](const RecordingAuthorization::Invocation&) {
        // The responder does the move itself, since nothing else would. The target lies beside the
        // temporary folder, not in it, so the final emptiness check does not count it.
        if (outcome.movesTheFileAway) fs::rename(stagingPath, installed);
        return RecordingAuthorization::Reply{outcome.status, "tool output\n"};
    });

    const auto result =
        app.controller.installStagingFileWithCommandTo(stagingPath, "/bin/cp", "/etc/ppp/");

    if (outcome.status == exec::errAuthorizationSuccess) {
        EXPECT_EQ(result, "tool output\n");
    } else {
        // The reply carried "tool output\n" here too, so a failed run must drop its output and not
        // pass it on.
        EXPECT_EQ(result, std::nullopt);
    }
    EXPECT_EQ(app.controller.err, outcome.status);
    EXPECT_EQ(authorization.shellLines().size(), 1u);
    // The parent of the staging path is the folder made for this one file; it has to go along with
    // the file.
    EXPECT_FALSE(fs::exists(fs::path(stagingPath).parent_path()));
    EXPECT_TRUE(fs::is_empty(temporary));
}

INSTANTIATE_TEST_SUITE_P(Controller, InstallOutcome,
                         testing::Values(Outcome{"Copied", exec::errAuthorizationSuccess, false},
                                         Outcome{"Moved", exec::errAuthorizationSuccess, true},
                                         Outcome{"Refused", exec::errAuthorizationCanceled, false},
                                         Outcome{"Denied", exec::errAuthorizationDenied, false}),
                         [](const testing::TestParamInfo<Outcome>& info) {
                             return info.param.name;
                         });

}  // namespace
