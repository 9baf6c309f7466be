// fileExistsAtPath: which entries count as present, including through links and locked folders.
#include "foundation/FileManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/AsNobody.h"
#include "tests/support/TemporaryFolder.h"

namespace foundation {
namespace {

namespace fs = std::filesystem;
using testsupport::TemporaryFolder;

// Checks fileExistsAtPath with a table of entries, then with a separate test of folder
// permissions. Each row gives a path and the expected answer, and the parameterised test runs once
// per row, with the same files, folders and links built anew. Links are judged by their targets,
// and a path that cannot be followed to its end counts as absent.
struct Entry {
    const char* name;
    const char* relativePath;
    bool exists;
};

// GoogleTest finds this function through the type's namespace and shows the row's name in its
// messages instead of the struct's raw bytes.
void PrintTo(const Entry& entry, std::ostream* out) { *out << entry.name; }

class FileExists : public testing::TestWithParam<Entry> {
  protected:
    void SetUp() override {
        fs::create_directory(folder / "folder");
        std::ofstream(folder / "file") << "x";
        // The target is never created; making a link does not require one.
        fs::create_symlink(folder / "nowhere", folder / "dangling");
        fs::create_symlink(folder / "file", folder / "link-to-file");
        fs::create_symlink(folder / "folder", folder / "link-to-folder");
    }
    TemporaryFolder folder;
};

TEST_P(FileExists, AnswersForTheEntry) {
    EXPECT_EQ(fileExistsAtPath(folder / GetParam().relativePath), GetParam().exists);
}

// The last row looks for an entry beneath a plain file, which the system reports as "not a
// directory" instead of "no such file"; both must give false.
INSTANTIATE_TEST_SUITE_P(FileManager, FileExists,
                         testing::Values(Entry{"Folder", "folder", true},
                                         Entry{"PlainFile", "file", true},
                                         Entry{"Missing", "missing", false},
                                         Entry{"DanglingLink", "dangling", false},
                                         Entry{"LinkToFile", "link-to-file", true},
                                         Entry{"LinkToFolder", "link-to-folder", true},
                                         Entry{"FileUsedAsFolder", "file/inside", false}),
                         [](const testing::TestParamInfo<Entry>& info) { return info.param.name; });

TEST(FileManager, EntryInAFolderThatMayNotBeSearchedIsAbsent) {
    TemporaryFolder folder;
    fs::permissions(folder.path(), fs::perms(0755));
    fs::create_directory(folder / "locked");
    fs::create_directory(folder / "open");
    std::ofstream(folder / "locked/file") << "x";
    std::ofstream(folder / "open/file") << "x";
    // With 0700 other users have no search permission, so they cannot resolve a name inside the
    // folder although the file is there.
    fs::permissions(folder / "locked", fs::perms(0700));
    fs::permissions(folder / "open", fs::perms(0755));
    const std::string locked = folder / "locked/file";
    const std::string open = folder / "open/file";

    // This is the control: the same user does find a file in the open folder, so the next answer
    // is due to the lock and not to the change of user.
    EXPECT_TRUE(testsupport::checkAsNobody([&] { return fileExistsAtPath(open); }));
    EXPECT_TRUE(testsupport::checkAsNobody([&] { return !fileExistsAtPath(locked); }));
    EXPECT_TRUE(fileExistsAtPath(locked));  // root may search it
}

}  // namespace
}  // namespace foundation
