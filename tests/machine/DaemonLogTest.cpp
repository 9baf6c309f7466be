// The daemon's log file.
#include "machine/vpnd/DaemonLog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "foundation/FileContents.h"
#include "tests/machine/ServerFiles.h"
#include "tests/support/TemporaryFolder.h"

namespace machine_test {
namespace {

using testing::MatchesRegex;

// The tests open a log in a temporary folder, write through it and compare the raw text of the
// file. This one shows that opening keeps what is already there, and that each call adds one line
// made of time, process name, process id and message. The others cover control characters in a
// message and a file that cannot be opened.
TEST(DaemonLogTest, AppendsTimeStampedLinesNamingTheProcess) {
    const testsupport::TemporaryFolder folder;
    const std::string path = folder / "vpnd.log";
    ASSERT_TRUE(writeFile(path, "earlier line\n"));
    {
        // The scope destroys the log before the file is read back.
        const auto log = vpnd::DaemonLog::open(path);
        EXPECT_TRUE(log.writesToFile());
        log.line("first");
        log.line("second");
    }
    // The log is written by the test process itself, so its own id must appear in the brackets.
    const std::string pid = std::to_string(::getpid());
    EXPECT_THAT(
        foundation::contentsOfFile(path).value_or(""),
        MatchesRegex("earlier line\n"
                     "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} vpnd\\[" +
                     pid + "\\]: first\n" + "[0-9-]+ [0-9:]+ vpnd\\[" + pid + "\\]: second\n"));
}

// A setting taken into a message could hold a line break followed by a false entry. Control
// characters are therefore written as a backslash and three octal digits: newline becomes \012,
// tab \011 and the delete character \177. The two bytes of the UTF-8 letter stay as they are.
TEST(DaemonLogTest, AMessageStaysOneLineWhateverItHolds) {
    const testsupport::TemporaryFolder folder;
    const std::string path = folder / "vpnd.log";
    vpnd::DaemonLog::open(path).line(
        "search domain x\n2026-01-01 00:00:00 vpnd[1]: session up: forged\tand\x7f \xc3\xbc");
    // Four backslashes in the source are two in the pattern, which match a single one in the file.
    EXPECT_THAT(foundation::contentsOfFile(path).value_or(""),
                MatchesRegex("[0-9-]+ [0-9:]+ vpnd\\[[0-9]+\\]: search domain "
                             "x\\\\0122026-01-01 00:00:00 vpnd\\[1\\]: session up: "
                             "forged\\\\011and\\\\177 \xc3\xbc\n"));
}

TEST(DaemonLogTest, CreatesAMissingLogAndFallsBackToStandardErrorWithoutItsFolder) {
    const testsupport::TemporaryFolder folder;
    EXPECT_TRUE(vpnd::DaemonLog::open(folder / "new.log").writesToFile());
    // Asks only whether the file can be read; an empty log would do.
    EXPECT_TRUE(foundation::contentsOfFile(folder / "new.log"));

    // Opening itself reports the failure, so the capture must begin before it.
    testing::internal::CaptureStderr();
    const auto log = vpnd::DaemonLog::open(folder / "missing/vpnd.log");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(log.writesToFile());
    // Callers still get a descriptor they can write to when there is no file.
    EXPECT_EQ(log.fd(), STDERR_FILENO);
    EXPECT_THAT(said, testing::HasSubstr("cannot open the log file " + folder.path() +
                                         "/missing/vpnd.log: No such file or directory\n"));
}

}  // namespace
}  // namespace machine_test
