// The file operations of a process that is not root: every tool goes through the authorization
// services, and the existence tests see only what that process may see.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FileOperationCase.h"
#include "UnprivilegedChild.h"
#include "exec/auth/RecordingAuthorization.h"

namespace {

using Strings = std::vector<std::string>;
using ::testing::IsEmpty;

// The method part of the trace line that a move adds after its run. parseTraceLine keeps the
// leading "-[" and the closing "]", so the text here must carry both to compare equal.
constexpr const char* kMove = "-[CMDhelper moveFrom:to:]";
constexpr const char* kCopy = "-[CMDhelper copyFrom:toDir:]";

// The lines of a run whose administrator dialog was dismissed.
std::vector<TraceEntry> refusedRun(const std::string& tool, const Strings& arguments) {
    // A refused run has no output, so the "returned" line that answeredRun puts in the middle is
    // absent here. The "Executing" line is written before the tool is tried and the "RunCMD" line
    // after it.
    return {executingEntry(tool, arguments), runCMDEntry(tool, arguments)};
}

// Takes the lines by value, so the run's entries are copied or moved in and the longer list is
// handed back. It lets a move or copy row add its closing line to the lines of its run.
std::vector<TraceEntry> operator+(std::vector<TraceEntry> lines, const TraceEntry& last) {
    lines.push_back(last);
    return lines;
}

// No tool runs in these rows, so the tree afterwards is the one that the setup made. The result
// still differs by operation: a move is judged by whether its destination exists, so moving "a"
// onto an existing "b" gives true although both remain, while with no "b" it gives false. A copy
// into an existing "dest" gives false all the same, so for a copy the folder's presence is not
// enough.
const FileOperationCase kRefusedCases[] = {
    {.name = "DeleteFailsForThePathIsStillThere",
     .setup = withEntries({"file"}),
     .operation = deleting("file"),
     .result = false,
     .trace = refusedRun("/bin/rm", {"-rf", "{dir}/file"}),
     .presentAfter = {"file"}},
    {.name = "MakeDirFailsForThePathIsStillAbsent",
     .setup = {},
     .operation = makingDir("new"),
     .result = false,
     .trace = refusedRun("/bin/mkdir", {"-p", "{dir}/new"}),
     .absentAfter = {"new"}},
    {.name = "OwnerFails",
     .setup = withEntries({"file"}),
     .operation = settingOwner("root", "wheel", "file", false),
     .result = false,
     .trace = refusedRun("/usr/sbin/chown", {"root:wheel", "{dir}/file"})},
    {.name = "PermissionsFail",
     .setup = withEntries({"file"}),
     .operation = settingPermissions("600", "file", true),
     .result = false,
     .trace = refusedRun("/bin/chmod", {"-R", "600", "{dir}/file"}),
     .permissionsAfter = {{"file", 0644}}},
    {.name = "MoveOntoExistingDestinationCountsAsSuccess",
     .setup = withEntries({"a", "b"}),
     .operation = moving("a", "b"),
     .result = true,
     .trace = refusedRun("/bin/mv", {"-f", "{dir}/a", "{dir}/b"}) +
              TraceEntry{kMove, "Move from {dir}/a to {dir}/b succeded"},
     .presentAfter = {"a", "b"}},
    {.name = "MoveToNewDestinationFails",
     .setup = withEntries({"a"}),
     .operation = moving("a", "b"),
     .result = false,
     .trace = refusedRun("/bin/mv", {"-f", "{dir}/a", "{dir}/b"}) +
              TraceEntry{kMove, "Move from {dir}/a to {dir}/b failed"},
     .presentAfter = {"a"},
     .absentAfter = {"b"}},
    {.name = "CopyFailsEvenIntoExistingFolder",
     .setup = withEntries({"a"}, {"dest"}),
     .operation = copying("a", "dest"),
     .result = false,
     .trace = refusedRun("/bin/cp", {"-rf", "{dir}/a", "{dir}/dest"}) +
              TraceEntry{kCopy, "Copy from {dir}/a to {dir}/dest failed"},
     .absentAfter = {"dest/a"}},
};

// Runs the row as a process that is not root, whose tool run the services answer with `reply`.
void checkWithoutRoot(const FileOperationCase& row, exec::RecordingAuthorization::Reply reply) {
    // The tree is built in the parent, before the child gives up its privileges. The child then
    // only has to read and search it.
    TemporaryTree tree;
    // The MakeDir rows leave setup empty, and calling an empty function would throw.
    if (row.setup) row.setup(tree);
    inUnprivilegedChild([&] {
        // The reply is captured by value and given to whatever tool is asked for; the row's trace
        // is what checks the tool and its arguments.
        exec::RecordingAuthorization authorization([reply](const auto&) { return reply; });
        CMDhelper helper(authorization);
        checkFileOperation(row, helper, tree);
        // Exactly one run: a refused or useless answer is not tried again, and looking at the tree
        // starts no tool of its own.
        EXPECT_EQ(authorization.invocations().size(), 1u);
    });
}

class FileOperationWithDialogDismissed : public ::testing::TestWithParam<FileOperationCase> {};

// One test per row of kRefusedCases. The services answer with the cancelled status and no text,
// which is how a dismissed dialog looks to the helper.
TEST_P(FileOperationWithDialogDismissed, GivesItsResultTraceAndTree) {
    checkWithoutRoot(GetParam(), {exec::errAuthorizationCanceled, ""});
}

// The empty prefix leaves names of the form Suite.Test/Row, so row names must be unique within a
// table. Both tables may hold "DeleteFailsForThePathIsStillThere" because each has its own fixture
// class.
INSTANTIATE_TEST_SUITE_P(, FileOperationWithDialogDismissed, ::testing::ValuesIn(kRefusedCases),
                         caseName);

// The tool runs and answers with some text, yet changes nothing: the operations that look at the
// tree answer from what they find there, not from the answer.
constexpr const char* kToolAnswer = "done\n";

// The lines of a run that gave output: the same two as a refused run, with the "returned" line
// between them.
std::vector<TraceEntry> answeredRun(const std::string& tool, const Strings& arguments) {
    return {executingEntry(tool, arguments), returnedEntry(tool, kToolAnswer),
            runCMDEntry(tool, arguments)};
}

// The status is success and the text is not empty, yet both rows expect false: "new" is still
// absent after mkdir and "file" is still present after rm.
const FileOperationCase kAnsweredCases[] = {
    {.name = "MakeDirFailsForNoFolderWasMade",
     .setup = {},
     .operation = makingDir("new"),
     .result = false,
     .trace = answeredRun("/bin/mkdir", {"-p", "{dir}/new"}),
     .absentAfter = {"new"}},
    {.name = "DeleteFailsForThePathIsStillThere",
     .setup = withEntries({"file"}),
     .operation = deleting("file"),
     .result = false,
     .trace = answeredRun("/bin/rm", {"-rf", "{dir}/file"}),
     .presentAfter = {"file"}},
};

class FileOperationWhoseToolChangesNothing : public ::testing::TestWithParam<FileOperationCase> {};

TEST_P(FileOperationWhoseToolChangesNothing, AnswersFromTheTree) {
    checkWithoutRoot(GetParam(), {exec::errAuthorizationSuccess, kToolAnswer});
}

INSTANTIATE_TEST_SUITE_P(, FileOperationWhoseToolChangesNothing,
                         ::testing::ValuesIn(kAnsweredCases), caseName);

// The owner and permission tools as the authorization services receive them: "-R" leads only
// when asked for, and no empty argument stands in for it.
struct ToolRun {
    const char* name;
    // Takes the helper as an argument because the helper is created only inside the child, long
    // after this table.
    std::function<bool(CMDhelper&)> operation;
    std::string tool;
    Strings arguments;
};

void PrintTo(const ToolRun& run, std::ostream* out) { *out << run.name; }

// Each operation appears with and without recursion. Owner and group arrive joined by a colon, so
// "0" and "80" become "0:80", and "/p q" must stay one argument without added quotes. The paths
// need not exist, since the recording double runs nothing.
const ToolRun kToolRuns[] = {
    {"OwnerOnThePathOnly",
     [](CMDhelper& h) {
         return h.setOwnerAndGroupOnPathRecursivly("root", "wheel", "/p q", false);
     },
     "/usr/sbin/chown",
     {"root:wheel", "/p q"}},
    {"OwnerOnEverythingUnderThePath",
     [](CMDhelper& h) { return h.setOwnerAndGroupOnPathRecursivly("0", "80", "/p", true); },
     "/usr/sbin/chown",
     {"-R", "0:80", "/p"}},
    {"PermissionsOnThePathOnly",
     [](CMDhelper& h) { return h.setPermissionsOnPathRecursivly("755", "/p", false); },
     "/bin/chmod",
     {"755", "/p"}},
    {"PermissionsOnEverythingUnderThePath",
     [](CMDhelper& h) { return h.setPermissionsOnPathRecursivly("u+x", "/p", true); },
     "/bin/chmod",
     {"-R", "u+x", "/p"}},
};

class ToolRunWithoutRoot : public ::testing::TestWithParam<ToolRun> {};

TEST_P(ToolRunWithoutRoot, ReachesTheServicesWithItsArgumentsAndSucceeds) {
    // GetParam is static, so the lambda reaches the row without a capture.
    inUnprivilegedChild([] {
        exec::RecordingAuthorization authorization;
        CMDhelper helper(authorization);
        EXPECT_TRUE(GetParam().operation(helper));
        // Stops the lambda when nothing was recorded; the next two lines would otherwise index an
        // empty list.
        ASSERT_EQ(authorization.invocations().size(), 1u);
        EXPECT_EQ(authorization.invocations()[0].tool, GetParam().tool);
        EXPECT_EQ(authorization.invocations()[0].arguments, GetParam().arguments);
    });
}

INSTANTIATE_TEST_SUITE_P(, ToolRunWithoutRoot, ::testing::ValuesIn(kToolRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// Inside a folder that the process may not search, every entry looks absent to it, whatever the
// superuser could see there.
class InsideUnsearchableFolder : public ::testing::Test {
  protected:
    // The entries must exist before the folder is locked: with mode 000, a parent that is not root
    // could no longer create them.
    void SetUp() override {
        tree_.writeFile("locked/file");
        tree_.makeFolder("locked/new");
        tree_.lockFolder("locked");
    }
    TemporaryTree tree_;
};

// The file is really there, but the child's lookup fails, and a path that looks absent counts as
// already deleted. Hence the answer is true, with no tool run and no trace line.
TEST_F(InsideUnsearchableFolder, DeleteAnswersAtOnceAndRunsNothing) {
    inUnprivilegedChild([&] {
        exec::RecordingAuthorization authorization;
        CMDhelper helper(authorization);
        TraceCapture trace;
        EXPECT_TRUE(helper.deleteFile(tree_.path("locked/file")));
        EXPECT_THAT(authorization.invocations(), IsEmpty());
        EXPECT_THAT(trace.lines(), IsEmpty());
    });
}

// SetUp has already made "locked/new", so the false answer comes from the child's failed lookup
// after the run, not from a missing folder.
TEST_F(InsideUnsearchableFolder, MakeDirRunsItsToolButCannotSeeTheResult) {
    inUnprivilegedChild([&] {
        exec::RecordingAuthorization authorization;
        CMDhelper helper(authorization);
        EXPECT_FALSE(helper.makeDir(tree_.path("locked/new")));
        ASSERT_EQ(authorization.invocations().size(), 1u);
        EXPECT_EQ(authorization.invocations()[0].arguments,
                  (Strings{"-p", tree_.path("locked/new")}));
    });
}

}  // namespace
