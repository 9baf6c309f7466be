// The trace lines of the runs: which lines, in which order, and what each field holds.
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TemporaryTree.h"
#include "TraceCapture.h"
#include "UnprivilegedChild.h"
#include "cmdhelper/CMDhelper.h"
#include "exec/auth/RecordingAuthorization.h"

namespace {

using cmdhelper::ArgumentList;
using exec::RecordingAuthorization;
using ::testing::ElementsAre;

// Makes a responder that reports success with the given text for every tool. The text is captured
// by copy, so the responder may outlive the argument.
RecordingAuthorization::Responder writing(std::string output) {
    return [output](const RecordingAuthorization::Invocation&) {
        return RecordingAuthorization::Reply{exec::errAuthorizationSuccess, output};
    };
}

// A root process starts the program itself, so neither the "Executing" nor the "returned" line
// appears. The echo program really runs, and "a b" comes back as one argument.
TEST(TraceOfRootProcess, OnlyTheArgumentsLine) {
    if (::getuid() != 0) GTEST_SKIP() << "needs a process that runs as root";
    RecordingAuthorization authorization;
    CMDhelper helper(authorization);
    const ArgumentList args = std::vector<std::string>{"a b"};
    TraceCapture trace;

    EXPECT_EQ(helper.runCMDWithArgs(ARGUMENT_ECHO, args), "1\n[a b]\n");

    EXPECT_THAT(trace.entries(), ElementsAre(runCMDEntry(ARGUMENT_ECHO, args)));
    EXPECT_EQ(authorization.createCount(), 0) << "a root process asks for no authorization";
}

TEST(TraceOfOtherUser, SuccessfulRunWritesThreeLinesInOrder) {
    inUnprivilegedChild([] {
        RecordingAuthorization authorization(writing("done\n"));
        CMDhelper helper(authorization);
        const ArgumentList args = std::vector<std::string>{"-p", "/some/folder"};
        TraceCapture trace;

        EXPECT_EQ(helper.runCMDWithArgs("/bin/mkdir", args), "done\n");

        // The "RunCMD" line comes last: it is written once the run is over, although it tells only
        // the command and its arguments.
        EXPECT_THAT(trace.entries(), ElementsAre(executingEntry("/bin/mkdir", args),
                                                 returnedEntry("/bin/mkdir", "done\n"),
                                                 runCMDEntry("/bin/mkdir", args)));
        ASSERT_EQ(authorization.invocations().size(), 1u);
        EXPECT_EQ(authorization.invocations()[0].tool, "/bin/mkdir");
        EXPECT_EQ(authorization.invocations()[0].arguments, *args);
    });
}

TEST(TraceOfOtherUser, RefusedDialogWritesTwoLinesAndGivesNoOutput) {
    inUnprivilegedChild([] {
        exec::RefusingAuthorization authorization;
        CMDhelper helper(authorization);
        TraceCapture trace;

        EXPECT_EQ(helper.runCMDWithArgs("/bin/rm", std::nullopt), std::nullopt);

        // With no output there is no "returned" line. The absent argument list must be accepted by
        // the trace text as well as by the run.
        EXPECT_THAT(trace.entries(), ElementsAre(executingEntry("/bin/rm", std::nullopt),
                                                 runCMDEntry("/bin/rm", std::nullopt)));
        EXPECT_EQ(authorization.attempts(), 1);
    });
}

// One way the services may answer, and what the helper must make of it.
struct Answer {
    const char* name;
    exec::OSStatus status;
    std::optional<std::string> output;  // what the run gives back
};

void PrintTo(const Answer& answer, std::ostream* out) { *out << answer.name; }

class RootRunnerReference : public ::testing::TestWithParam<Answer> {};

// A dismissed dialog ends the run early, and still frees its reference.
TEST_P(RootRunnerReference, EachCallCreatesAndFreesItsOwnReference) {
    // The reply carries "out\n" even when the status is a dismissal. The absent output expected in
    // that case therefore shows that the status decides, not the text.
    RecordingAuthorization authorization([](const RecordingAuthorization::Invocation&) {
        return RecordingAuthorization::Reply{GetParam().status, "out\n"};
    });
    CMDhelper helper(authorization);

    ASSERT_EQ(helper.runCMDAsRootWithArgs("/bin/true", std::nullopt), GetParam().output);
    // Checked after each call, so a reference kept until the helper's end would be noticed.
    EXPECT_EQ(authorization.liveReferences(), 0u);
    ASSERT_EQ(helper.runCMDAsRootWithArgs("/bin/true", std::nullopt), GetParam().output);
    EXPECT_EQ(authorization.liveReferences(), 0u);

    ASSERT_EQ(authorization.invocations().size(), 2u);
    // Different references in the two runs show that the helper does not keep the first one for
    // later use.
    EXPECT_NE(authorization.invocations()[0].authorization,
              authorization.invocations()[1].authorization);
    EXPECT_EQ(authorization.createCount(), 2);
    // One entry for each free: two calls, two frees, both with the default flags.
    EXPECT_THAT(authorization.freeFlags(),
                ElementsAre(exec::kAuthorizationFlagDefaults, exec::kAuthorizationFlagDefaults));
}

INSTANTIATE_TEST_SUITE_P(
    , RootRunnerReference,
    ::testing::Values(Answer{"Granted", exec::errAuthorizationSuccess, "out\n"},
                      Answer{"DialogDismissed", exec::errAuthorizationCanceled, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Authorization services that cannot make a reference.
class NoReferences final : public exec::AuthorizationServices {
  public:
    // Fails without writing to the reference, so the caller has nothing it could use or free.
    exec::OSStatus create(exec::AuthorizationRef*) override { return exec::errAuthorizationDenied; }
    exec::OSStatus executeWithPrivileges(exec::AuthorizationRef, const char*,
                                         exec::AuthorizationFlags, char* const*,
                                         std::FILE**) override {
        // Counts the call and reports success, so a helper that went on without a reference would
        // be caught by the count and not stopped by an error.
        ++executions;
        return exec::errAuthorizationSuccess;
    }
    exec::OSStatus free(exec::AuthorizationRef, exec::AuthorizationFlags) override {
        ++frees;
        return exec::errAuthorizationSuccess;
    }
    int executions = 0;
    int frees = 0;
};

TEST(RootRunner, WithoutAReferenceRunsNothing) {
    NoReferences authorization;
    CMDhelper helper(authorization);
    TraceCapture trace;

    EXPECT_EQ(helper.runCMDAsRootWithArgs("/bin/true", std::nullopt), std::nullopt);

    EXPECT_EQ(authorization.executions, 0);
    EXPECT_EQ(authorization.frees, 0) << "a reference that was never made is not freed";
    // The "Executing" line is written before a reference is asked for. No "RunCMD" line follows
    // because the test calls the root runner directly.
    EXPECT_THAT(trace.entries(), ElementsAre(executingEntry("/bin/true", std::nullopt)));
}

// Tool path, arguments and output all hold percent signs, so any of them used as a format string
// would change the line.
TEST(RootRunner, PercentSignsAreWrittenUnchanged) {
    RecordingAuthorization authorization(writing("50% %s%n\n"));
    CMDhelper helper(authorization);
    const ArgumentList args = std::vector<std::string>{"%d", "%%"};
    TraceCapture trace;

    helper.runCMDAsRootWithArgs("/opt/100%s/tool", args);

    ASSERT_EQ(trace.lines().size(), 2u);
    // The argument list is written one to a line, indented by four spaces, with a comma after each
    // but the last.
    EXPECT_THAT(trace.lines()[0],
                ::testing::EndsWith("> Executing /opt/100%s/tool as root with args (\n    %d,\n"
                                    "    %%\n) \t"));
    // The newline that ends the tool's output stays in the message, ahead of the space and tab
    // that close the line.
    EXPECT_THAT(trace.lines()[1],
                ::testing::EndsWith("> RunCMD: /opt/100%s/tool returned 50% %s%n\n \t"));
}

// The source text of the statement that starts at `line` (1-based), up to its semicolon.
std::string statementAt(const std::vector<std::string>& source, int line) {
    std::string statement;
    for (auto at = static_cast<std::size_t>(line - 1); at < source.size(); ++at) {
        statement += source[at] + "\n";
        // Looks for the first line with a semicolon anywhere in it, even inside a string literal,
        // so a logging statement with one in its text would be cut short.
        if (source[at].find(';') != std::string::npos) break;
    }
    return statement;
}

// The string literal that the statement writing `message` must hold.
std::string literalOf(const std::string& message) {
    // The two "RunCMD" forms differ in the character after the word, a colon or a space. The move
    // and copy messages are told by their endings, since their beginnings hold paths.
    if (message.starts_with("Executing ")) return "\"Executing \"";
    if (message.starts_with("RunCMD: ")) return "\"RunCMD: \"";
    if (message.starts_with("RunCMD ")) return "\" arguments: \"";
    if (message.ends_with(" succeded")) return "\" succeded\"";
    if (message.ends_with(" failed")) return "\" failed\"";
    return "(unexpected message)";
}

TEST(TraceLine, NamesTheSourceFileAndTheLineOfTheStatementThatWritesIt) {
    std::vector<std::string> source;
    // The source is read in the parent, before privileges are dropped, since the child might not
    // be allowed to open it.
    std::ifstream file(CMDHELPER_SOURCE);
    for (std::string text; std::getline(file, text);) source.push_back(text);
    ASSERT_FALSE(source.empty()) << CMDHELPER_SOURCE;
    TemporaryTree tree;
    tree.writeFile("source");
    tree.makeFolder("existing");

    inUnprivilegedChild([&] {
        RecordingAuthorization authorization;
        CMDhelper helper(authorization);
        TraceCapture trace;
        // The recording double runs nothing, so each outcome follows from the tree as it is.
        EXPECT_FALSE(helper.moveFromTo(tree.path("source"), tree.path("missing")));
        // Nothing is moved, yet the answer is true because the destination exists; the call before
        // it differs only in its missing destination and gives false.
        EXPECT_TRUE(helper.moveFromTo(tree.path("source"), tree.path("existing")));
        EXPECT_FALSE(helper.copyFromToDir(tree.path("source"), tree.path("missing")));
        EXPECT_TRUE(helper.copyFromToDir(tree.path("source"), tree.path("existing")));

        // Four operations with four lines each make 16: "Executing", "returned", "RunCMD" and the
        // line with the outcome.
        ASSERT_EQ(trace.lines().size(), 16u);  // each operation: three run lines and its own
        for (const std::string& line : trace.lines()) {
            const auto fields = parseTraceLine(line);
            ASSERT_TRUE(fields) << line;
            // The trace names the file without its folders, unlike the path in CMDHELPER_SOURCE
            // may do.
            EXPECT_EQ(fields->file, "CMDhelper.cpp");
            // The logged number must point at or above the line with the literal, within the same
            // statement. A number taken from a shared logging function would lead to a statement
            // without it.
            EXPECT_THAT(statementAt(source, fields->line),
                        ::testing::HasSubstr(literalOf(fields->message)))
                << "line " << fields->line << " for: " << fields->message;
        }
    });
}

}  // namespace
