// The six file operations run their real tools on a real tree, as a process that runs as root.
#include <unistd.h>

#include "FileOperationCase.h"
#include "exec/auth/RecordingAuthorization.h"

namespace {

using Strings = std::vector<std::string>;

constexpr const char* kMove = "-[CMDhelper moveFrom:to:]";
constexpr const char* kCopy = "-[CMDhelper copyFrom:toDir:]";

const FileOperationCase kCases[] = {
    // deleteFile:
    {.name = "DeleteRemovesAFolderTree",
     .setup = withEntries({"tree/sub/file"}),
     .operation = deleting("tree"),
     .result = true,
     .trace = {runCMDEntry("/bin/rm", Strings{"-rf", "{dir}/tree"})},
     .absentAfter = {"tree"}},
    {.name = "DeleteOfMissingPathRunsNothing",
     .setup = {},
     .operation = deleting("missing"),
     .result = true,
     .trace = {}},
    {.name = "DeleteOfDanglingLinkRunsNothingAndKeepsIt",
     .setup = [](TemporaryTree& t) { t.makeLink("dangling", "missing"); },
     .operation = deleting("dangling"),
     .result = true,
     .trace = {},
     .presentAfter = {"dangling"}},
    {.name = "DeleteThatTheToolRefusesFails",  // rm never removes "."
     .setup = withEntries({"kept/file"}),
     .operation = deleting("kept/."),
     .result = false,
     .trace = {runCMDEntry("/bin/rm", Strings{"-rf", "{dir}/kept/."})},
     .presentAfter = {"kept/file"}},
    // makeDir:
    {.name = "MakeDirCreatesMissingParents",
     .setup = {},
     .operation = makingDir("a/b/c"),
     .result = true,
     .trace = {runCMDEntry("/bin/mkdir", Strings{"-p", "{dir}/a/b/c"})},
     .presentAfter = {"a/b/c"}},
    {.name = "MakeDirWherePlainFileIsRunsNothing",
     .setup = withEntries({"plain"}),
     .operation = makingDir("plain"),
     .result = true,
     .trace = {},
     .presentAfter = {"plain"}},
    {.name = "MakeDirUnderPlainFileFails",
     .setup = withEntries({"plain"}),
     .operation = makingDir("plain/sub"),
     .result = false,
     .trace = {runCMDEntry("/bin/mkdir", Strings{"-p", "{dir}/plain/sub"})}},
    // setPermissions:onPath:recursivly:
    {.name = "PermissionsRecursiveReachEverythingUnderThePath",
     .setup = withEntries({"tree/file"}),
     .operation = settingPermissions("700", "tree", true),
     .result = true,
     .trace = {runCMDEntry("/bin/chmod", Strings{"-R", "700", "{dir}/tree"})},
     .permissionsAfter = {{"tree", 0700}, {"tree/file", 0700}}},
    {.name = "PermissionsNotRecursiveChangeOnlyThePath",
     .setup = withEntries({"tree/file"}),
     .operation = settingPermissions("700", "tree", false),
     .result = true,
     .trace = {runCMDEntry("/bin/chmod", Strings{"700", "{dir}/tree"})},
     .permissionsAfter = {{"tree", 0700}, {"tree/file", 0644}}},
    {.name = "PermissionsOnMissingPathStillSucceed",  // the tool was started
     .setup = {},
     .operation = settingPermissions("755", "missing", false),
     .result = true,
     .trace = {runCMDEntry("/bin/chmod", Strings{"755", "{dir}/missing"})}},
    {.name = "PermissionsTheToolRejectsStillSucceed",
     .setup = withEntries({"file"}),
     .operation = settingPermissions("not-a-mode", "file", false),
     .result = true,
     .trace = {runCMDEntry("/bin/chmod", Strings{"not-a-mode", "{dir}/file"})},
     .permissionsAfter = {{"file", 0644}}},
    // moveFrom:to:
    {.name = "MoveRenames",
     .setup = withEntries({"a"}),
     .operation = moving("a", "b"),
     .result = true,
     .trace = {runCMDEntry("/bin/mv", Strings{"-f", "{dir}/a", "{dir}/b"}),
               {kMove, "Move from {dir}/a to {dir}/b succeded"}},
     .presentAfter = {"b"},
     .absentAfter = {"a"}},
    {.name = "MoveOfMissingSourceWritesNothing",
     .setup = {},
     .operation = moving("a", "b"),
     .result = false,
     .trace = {}},
    // mv will not put a folder in the place of a file; the file that was there answers the test.
    {.name = "FailedMoveOntoExistingDestinationCountsAsSuccess",
     .setup = withEntries({"file"}, {"folder"}),
     .operation = moving("folder", "file"),
     .result = true,
     .trace = {runCMDEntry("/bin/mv", Strings{"-f", "{dir}/folder", "{dir}/file"}),
               {kMove, "Move from {dir}/folder to {dir}/file succeded"}},
     .presentAfter = {"folder", "file"}},
    {.name = "MoveIntoMissingFolderFails",
     .setup = withEntries({"a"}),
     .operation = moving("a", "missing/b"),
     .result = false,
     .trace = {runCMDEntry("/bin/mv", Strings{"-f", "{dir}/a", "{dir}/missing/b"}),
               {kMove, "Move from {dir}/a to {dir}/missing/b failed"}},
     .presentAfter = {"a"}},
    // copyFrom:toDir:
    {.name = "CopyIntoExistingFolder",
     .setup = withEntries({"a"}, {"dest"}),
     .operation = copying("a", "dest"),
     .result = true,
     .trace = {runCMDEntry("/bin/cp", Strings{"-rf", "{dir}/a", "{dir}/dest"}),
               {kCopy, "Copy from {dir}/a to {dir}/dest succeded"}},
     .presentAfter = {"a", "dest/a"}},
    {.name = "CopyOfFolderTreeToNewPath",
     .setup = withEntries({"tree/sub/file"}),
     .operation = copying("tree", "copy"),
     .result = true,
     .trace = {runCMDEntry("/bin/cp", Strings{"-rf", "{dir}/tree", "{dir}/copy"}),
               {kCopy, "Copy from {dir}/tree to {dir}/copy succeded"}},
     .presentAfter = {"tree/sub/file", "copy/sub/file"}},
    {.name = "CopyOfMissingSourceWritesNothing",
     .setup = withEntries({}, {"dest"}),
     .operation = copying("missing", "dest"),
     .result = false,
     .trace = {}},
    {.name = "CopyIntoMissingFolderFails",
     .setup = withEntries({"a"}),
     .operation = copying("a", "missing/dest"),
     .result = false,
     .trace = {runCMDEntry("/bin/cp", Strings{"-rf", "{dir}/a", "{dir}/missing/dest"}),
               {kCopy, "Copy from {dir}/a to {dir}/missing/dest failed"}},
     .absentAfter = {"missing"}},
};

class FileOperationAsRoot : public ::testing::TestWithParam<FileOperationCase> {
  protected:
    void SetUp() override {
        if (::getuid() != 0) GTEST_SKIP() << "runs the tools directly only as root";
    }
};

TEST_P(FileOperationAsRoot, GivesItsResultTraceAndTree) {
    TemporaryTree tree;
    if (GetParam().setup) GetParam().setup(tree);
    // A root process runs the tools itself and asks the authorization services for nothing.
    exec::RecordingAuthorization authorization;
    CMDhelper helper(authorization);

    checkFileOperation(GetParam(), helper, tree);
    EXPECT_EQ(authorization.createCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(, FileOperationAsRoot, ::testing::ValuesIn(kCases), caseName);

}  // namespace
