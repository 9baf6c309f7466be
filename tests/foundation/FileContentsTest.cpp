// contentsOfFile: the exact bytes of a regular file, nothing for anything it cannot read as one.
#include "foundation/FileContents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/AsNobody.h"
#include "tests/support/TemporaryFolder.h"

namespace foundation {
namespace {

using testsupport::TemporaryFolder;

// Checks contentsOfFile on real files: the result must equal the written bytes, and a path that is
// missing, a folder or closed to the caller gives nullopt. An empty file still counts as read and
// gives an empty string.
TEST(FileContents, GivesTheExactBytes) {
    TemporaryFolder folder;
    using namespace std::string_literals;
    // The s suffix keeps the full length; without it the string would end at the NUL after the
    // first line.
    const std::string bytes = "line\n\0\xff\xfe end"s;
    std::ofstream(folder / "file", std::ios::binary) << bytes;
    std::ofstream(folder / "empty");

    EXPECT_EQ(contentsOfFile(folder / "file"), bytes);
    EXPECT_EQ(contentsOfFile(folder / "empty"), "");
}

TEST(FileContents, GivesNothingForWhatIsNotAReadableFile) {
    TemporaryFolder folder;
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
    std::ofstream(folder / "private") << "secret";
    // The folder stays open at 0755, so nobody is refused by the file's own mode.
    std::filesystem::permissions(folder / "private", std::filesystem::perms(0600));
    const std::string privateFile = folder / "private";

    EXPECT_EQ(contentsOfFile(folder / "missing"), std::nullopt);
    EXPECT_EQ(contentsOfFile(folder.path()), std::nullopt);
    EXPECT_TRUE(testsupport::checkAsNobody([&] { return !contentsOfFile(privateFile); }));
}

}  // namespace
}  // namespace foundation
