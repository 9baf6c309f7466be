// The owner operation with the machine's real /usr/sbin/chown and the Mac's groups, inside a
// sandbox machine: what it changes, and what an unknown group leaves as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "cmdhelper/CMDhelper.h"
#include "exec/auth/RecordingAuthorization.h"
#include "tests/cmdhelper/TemporaryTree.h"
#include "tests/support/SandboxMachine.h"

namespace {

constexpr uid_t kRoot = 0;
constexpr gid_t kWheel = 0;
constexpr gid_t kAdmin = 80;
// The starting owner and group differ from every id the cases set, so each change shows up in the
// comparison.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

struct Ownership {
    uid_t owner;
    gid_t group;
    // Comparing two Owners maps in EXPECT_EQ rests on this operator.
    bool operator==(const Ownership&) const = default;
};

void PrintTo(const Ownership& ownership, std::ostream* out) {
    *out << ownership.owner << ":" << ownership.group;
}

using Owners = std::map<std::string, Ownership>;

// The paths are relative to the tree's root. SetUp and owners() both walk these keys, so an entry
// that a case creates but does not list here would go unchecked.
const Owners kAllNobody{{"dir", {kNobody, kNoGroup}},
                        {"dir/sub", {kNobody, kNoGroup}},
                        {"dir/sub/file", {kNobody, kNoGroup}},
                        {"dir/other", {kNobody, kNoGroup}}};

// Works on its own copy of the map, so kAllNobody stays as it was. A changed path must be one of
// its keys: a new key would be added here but never reported by owners(), and the case would fail.
Owners with(Owners owners, const Owners& changed) {
    for (const auto& [path, ownership] : changed) owners[path] = ownership;
    return owners;
}

struct OwnerCase {
    const char* name;
    std::string owner, group, path;
    bool recursive;
    Owners after;  // every entry of the tree, each owned by nobody before
};

void PrintTo(const OwnerCase& ownerCase, std::ostream* out) { *out << ownerCase.name; }

class OwnerInSandbox : public testing::TestWithParam<OwnerCase> {
  protected:
    void SetUp() override {
        // Comes first because a fatal failure in SetUp also skips the test body: outside the
        // sandbox machine, neither the lchown calls below nor the real chown run.
        ASSERT_TRUE(testsupport::insideSandboxMachine());
        tree.writeFile("dir/sub/file");
        tree.writeFile("dir/other");
        for (const auto& [path, ownership] : kAllNobody) {
            ASSERT_EQ(::lchown(tree.path(path).c_str(), ownership.owner, ownership.group), 0);
        }
    }

    // Reads the owners back with lstat. An entry that cannot be read is left out, so the map comes
    // out smaller and the comparison with the expected one fails.
    Owners owners() const {
        Owners found;
        for (const auto& [path, unused] : kAllNobody) {
            struct stat status {};
            if (::lstat(tree.path(path).c_str(), &status) == 0) {
                found[path] = {status.st_uid, status.st_gid};
            }
        }
        return found;
    }

    TemporaryTree tree;
};

TEST_P(OwnerInSandbox, ChangesWhatTheToolChangesAndAnswersThatItRan) {
    const OwnerCase& ownerCase = GetParam();
    // The machine's processes run as root: the helper starts the tool itself.
    exec::RecordingAuthorization authorization;
    CMDhelper helper(authorization);

    // The expected answer is true in all cases, including the unknown group, so only the map
    // compared below tells whether anything changed.
    EXPECT_TRUE(helper.setOwnerAndGroupOnPathRecursivly(
        ownerCase.owner, ownerCase.group, tree.path(ownerCase.path), ownerCase.recursive));

    EXPECT_EQ(owners(), ownerCase.after);
    // No authorization reference was asked for, which shows that the tool was started directly and
    // not through the services.
    EXPECT_EQ(authorization.createCount(), 0);
}

// Each expected map starts from kAllNobody and names only what changes. In "OnOneFile",
// "dir/sub/file" becomes 0:0 while the other three entries keep 65534:65534.
INSTANTIATE_TEST_SUITE_P(
    Chown, OwnerInSandbox,
    testing::Values(
        OwnerCase{"RecursiveReachesEverythingUnderTheFolder", "root", "admin", "dir", true,
                  with(kAllNobody, {{"dir", {kRoot, kAdmin}},
                                    {"dir/sub", {kRoot, kAdmin}},
                                    {"dir/sub/file", {kRoot, kAdmin}},
                                    {"dir/other", {kRoot, kAdmin}}})},
        OwnerCase{"OnAFolderOnlyWithoutRecursion", "root", "admin", "dir", false,
                  with(kAllNobody, {{"dir", {kRoot, kAdmin}}})},
        OwnerCase{"OnOneFile", "root", "wheel", "dir/sub/file", false,
                  with(kAllNobody, {{"dir/sub/file", {kRoot, kWheel}}})},
        // chown refuses the whole change, and the helper only says that the tool started.
        OwnerCase{"UnknownGroupChangesNothing", "root", "no-such-group", "dir", true, kAllNobody}),
    [](const testing::TestParamInfo<OwnerCase>& info) { return std::string(info.param.name); });

}  // namespace
