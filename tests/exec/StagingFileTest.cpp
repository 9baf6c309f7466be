// Staging folders: where they are made, their mode, their uniqueness, and their removal.
#include "exec/StagingFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/support/AsNobody.h"
#include "tests/support/ScopedTmpdir.h"
#include "tests/support/TemporaryFolder.h"

namespace exec {
namespace {

namespace fs = std::filesystem;
using testing::IsEmpty;
using testsupport::ScopedTmpdir;
using testsupport::TemporaryFolder;

// Exercises makeStagingFile and removeStagingFile against real folders. The fixture points the
// temporary-folder setting at a fresh folder for each test, so a test can look at what the pair
// creates there and at what is left after removal. The last two tests do without the fixture,
// because they need that setting absent or aimed at places where nothing can be created.
class StagingFile : public testing::Test {
  protected:
    TemporaryFolder temporary;
    // Must stay below temporary: members are built in this order, so the folder exists before its
    // path is used, and it outlives the setting that names it.
    ScopedTmpdir tmpdir{temporary.path()};
};

TEST_F(StagingFile, IsANameInANewPrivateFolderOfTheTemporaryFolder) {
    const auto path = makeStagingFile("users.plist");

    ASSERT_TRUE(path.has_value());
    const fs::path staging(*path);
    EXPECT_EQ(staging.filename(), "users.plist");
    // The file's parent is the new folder, and that folder's parent must be the temporary folder,
    // with no further level between.
    EXPECT_EQ(staging.parent_path().parent_path(), temporary.path());
    struct stat status {};
    // lstat does not follow links, so a symbolic link in place of the folder would fail the check
    // below.
    ASSERT_EQ(::lstat(staging.parent_path().c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // The mask keeps the set-user-ID, set-group-ID and sticky bits as well, so one of those on top
    // of 0700 fails too.
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_FALSE(fs::exists(staging));  // the name only: the caller writes the file
    EXPECT_TRUE(fs::is_empty(staging.parent_path()));
    removeStagingFile(*path);
}

TEST_F(StagingFile, EachCallHasItsOwnFolder) {
    const auto first = makeStagingFile("chap-secrets");
    const auto second = makeStagingFile("chap-secrets");

    ASSERT_TRUE(first && second);
    // Both calls asked for the same name, so only the folder can keep the two files apart.
    EXPECT_NE(fs::path(*first).parent_path(), fs::path(*second).parent_path());
    removeStagingFile(*first);
    removeStagingFile(*second);
}

TEST_F(StagingFile, RemovalTakesTheFileAndItsFolder) {
    const auto path = makeStagingFile("users.plist");
    ASSERT_TRUE(path);
    std::ofstream(*path) << "content";

    removeStagingFile(*path);

    EXPECT_THAT(temporary.entries(), IsEmpty());
}

TEST_F(StagingFile, RemovalToleratesAFileAlreadyMovedAway) {
    const auto path = makeStagingFile("com.apple.RemoteAccessServers.plist");
    ASSERT_TRUE(path);
    std::ofstream(*path) << "content";
    const fs::path installed = fs::path(temporary.path()) / "installed.plist";
    // The rename empties the staging folder without removing it, so the removal still has a folder
    // to delete.
    fs::rename(*path, installed);

    removeStagingFile(*path);
    removeStagingFile(*path);  // and a second time, with everything gone

    EXPECT_FALSE(fs::exists(fs::path(*path).parent_path()));
    EXPECT_TRUE(fs::exists(installed));
}

TEST(StagingFileWithoutTmpdir, LiesInTmp) {
    const ScopedTmpdir tmpdir(std::nullopt);

    const auto path = makeStagingFile("users.plist");

    ASSERT_TRUE(path);
    EXPECT_EQ(fs::path(*path).parent_path().parent_path(), "/tmp");
    removeStagingFile(*path);
    EXPECT_FALSE(fs::exists(fs::path(*path).parent_path()));
}

TEST(StagingFileInUnusableTmpdir, GivesNoPath) {
    TemporaryFolder temporary;
    // With 0755 other users can enter the folder but not write to it, so the check as nobody fails
    // on creating, not on reaching the place.
    fs::permissions(temporary.path(), fs::perms(0755));
    std::ofstream(temporary / "plain-file") << "x";

    for (const std::string& folder : {temporary / "missing", temporary / "plain-file"}) {
        const ScopedTmpdir tmpdir(folder);
        EXPECT_EQ(makeStagingFile("users.plist"), std::nullopt) << folder;
    }
    // A folder of root's in which nobody may create anything.
    const ScopedTmpdir tmpdir(temporary.path());
    EXPECT_TRUE(testsupport::checkAsNobody([] { return !makeStagingFile("users.plist"); }));
    // Just the file made by the test remains: none of the failed calls left a folder behind.
    EXPECT_THAT(temporary.entries(), testing::ElementsAre("plain-file"));
}

}  // namespace
}  // namespace exec
