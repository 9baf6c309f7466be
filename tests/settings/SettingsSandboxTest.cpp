// Saving and loading the settings for real inside a freshly booted sandbox machine: the three
// installed files, their owners and modes, what a load makes of them, and that no text typed into
// the form changes anything else.
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/controller/ChapSecrets.h"
#include "exec/auth/RecordingAuthorization.h"
#include "foundation/FileContents.h"
#include "foundation/FileManager.h"
#include "foundation/PropertyList.h"
#include "machine/vpnd/PppdSecretsWords.h"
#include "tests/settings/SettingsBench.h"
#include "tests/settings/XmlPlist.h"
#include "tests/support/Command.h"
#include "tests/support/RunningForReal.h"
#include "tests/support/SandboxMachine.h"

namespace settings_test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kUsersPlist = "/etc/ppp/users.plist";
constexpr const char* kChapSecrets = "/etc/ppp/chap-secrets";
constexpr const char* kConfig =
    "/Library/Preferences/SystemConfiguration/com.apple.RemoteAccessServers.plist";
// stat reports groups as numbers, so the admin group of the chown line is compared by its id.
constexpr gid_t kAdminGroup = 80;

struct FileState {
    std::string content;
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool operator==(const FileState&) const = default;
};

std::optional<FileState> fileState(const char* path) {
    struct stat status {};
    // A file that is not there becomes std::nullopt, which equals another std::nullopt: absent
    // before and after counts as unchanged.
    if (::stat(path, &status) != 0) return std::nullopt;
    // The mask drops the file type bits, so a regular file's 0100640 becomes 0640. A file present
    // but unreadable gets a text of its own and is not mistaken for an empty one.
    return FileState{foundation::contentsOfFile(path).value_or("<unreadable>"), status.st_uid,
                     status.st_gid, status.st_mode & 07777};
}

// The users.plist, chap-secrets and configuration files as they are now.
std::vector<std::optional<FileState>> installedFiles() {
    return {fileState(kUsersPlist), fileState(kChapSecrets), fileState(kConfig)};
}

// Every entry under the machine's own folders that a stray command could reach, with what a
// change would alter. Folders count by their presence only: writing a file changes its folder.
// (The machine's /tmp, /root and most of /var show the host's live ones, which others write to.)
std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> entries;
    for (const char* top : {"/etc", "/Library", "/usr/local", "/usr/sbin", "/var/log/ppp"}) {
        // With an error_code, a top folder that does not exist gives the end iterator and is
        // passed over instead of throwing.
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(
                 top, fs::directory_options::skip_permission_denied, error);
             it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (error) break;
            const fs::path& path = it->path();
            struct stat status {};
            // lstat describes a link itself, not its target. An entry that vanished since the
            // listing is skipped.
            if (::lstat(path.c_str(), &status) != 0) continue;
            // The mode keeps its type bits: a root-owned file of 18 bytes with mode 0640 starts as
            // "33184 0 18 ". The nanoseconds show a rewrite that leaves size and second the same.
            entries[path.string()] = S_ISDIR(status.st_mode)
                                         ? "folder"
                                         : std::to_string(status.st_mode) + " " +
                                               std::to_string(status.st_uid) + " " +
                                               std::to_string(status.st_size) + " " +
                                               std::to_string(status.st_mtim.tv_sec) + "." +
                                               std::to_string(status.st_mtim.tv_nsec);
        }
    }
    return entries;
}

// Given {a: 1, b: 2} before and {a: 3, c: 4} after, this returns a, c and "b (removed)"; the
// suffix keeps a deleted file from passing for an altered one.
std::vector<std::string> changedEntries(const std::map<std::string, std::string>& before,
                                        const std::map<std::string, std::string>& after) {
    std::vector<std::string> changed;
    for (const auto& [path, state] : after) {
        const auto found = before.find(path);
        if (found == before.end() || found->second != state) changed.push_back(path);
    }
    for (const auto& [path, state] : before) {
        if (!after.contains(path)) changed.push_back(path + " (removed)");
    }
    return changed;
}

class SettingsInSandbox : public ::testing::Test {
  protected:
    SettingsInSandbox() { authorization.setResponder(testsupport::runningForReal()); }
    // A fatal failure in SetUp keeps the test body from running, so outside the machine no save
    // touches the host's /etc or /Library. The constructor could not do this, as ASSERT macros
    // need a function returning void.
    void SetUp() override { ASSERT_TRUE(testsupport::insideSandboxMachine()); }

    // A second controller, as at the next launch, that loads what the first one saved.
    Form loadedByANewController(const Form& shownBefore = Form{}) {
        exec::RecordingAuthorization another;
        SettingsBench next(another);
        // With the default empty form, any text returned must have come from the files.
        next.fill(shownBefore);
        next.controller.loadConfig(nullptr);
        EXPECT_THAT(another.invocations(), IsEmpty()) << "loading needs no administrator";
        return next.form();
    }

    exec::RecordingAuthorization authorization;
    SettingsBench bench{authorization};
};

TEST_F(SettingsInSandbox, SaveThenLoadGivesBackEveryTextExactly) {
    const Form form = hostileForm();
    bench.fill(form);

    EXPECT_EQ(bench.controller.writeConfig(), 0);

    EXPECT_EQ(loadedByANewController(), form);
    EXPECT_EQ(
        foundation::dictionaryWithContentsOfFile(kUsersPlist),
        (foundation::PlistValue::Dictionary{{"User", form.userName}, {"Password", form.passWord}}));
    const std::string chapSecrets = foundation::contentsOfFile(kChapSecrets).value_or("");
    EXPECT_EQ(chapSecrets, chapSecretsLine(form.userName, form.passWord));
    // The raw line was compared with the builder's; splitting it into words also shows a mistake
    // made in the builder itself.
    EXPECT_THAT(vpnd::pppdSecretsEntries(chapSecrets),
                ElementsAre(ElementsAre(form.userName, "*", form.passWord, "*")));
    EXPECT_THAT(bench.log, ElementsAre("Config written successfully"));
    EXPECT_THAT(bench.stagingLeftovers(), IsEmpty());
}

TEST_F(SettingsInSandbox, TheFilesHoldingSecretsAreNeitherWorldReadableNorTheUsers) {
    // Files left by someone else, open to everyone and owned by a user: the copy into an existing
    // file keeps its owner and mode, the move brings the staging file's.
    for (const char* path : {kUsersPlist, kChapSecrets, kConfig}) {
        // The write comes first because an atomic write usually brings in a new file, which would
        // undo a mode and owner set earlier.
        ASSERT_TRUE(foundation::writeFileAtomically(path, "old"));
        ASSERT_EQ(::chmod(path, 0666), 0);
        ASSERT_EQ(::chown(path, 65534, 65534), 0);
    }
    bench.fill(validForm());

    bench.controller.saveConfig(nullptr);

    for (const char* path : {kUsersPlist, kConfig}) {
        const auto state = fileState(path);
        ASSERT_TRUE(state.has_value()) << path;
        EXPECT_EQ(state->owner, 0u) << path;
        EXPECT_EQ(state->group, kAdminGroup) << path;
        EXPECT_EQ(state->mode, 0640u) << path;
    }
    const auto chapSecrets = fileState(kChapSecrets);
    ASSERT_TRUE(chapSecrets.has_value());
    EXPECT_EQ(chapSecrets->content, "vpnuser * s3cret *");
    EXPECT_EQ(chapSecrets->owner, 0u);
    EXPECT_EQ(chapSecrets->mode, 0600u);
}

TEST_F(SettingsInSandbox, NoTypedTextChangesAnythingButTheThreeFiles) {
    bench.fill(hostileForm());
    const auto before = snapshot();

    bench.controller.saveConfig(nullptr);

    // The match is exact both ways: a fourth path fails, and so does one of the three left
    // untouched.
    EXPECT_THAT(changedEntries(before, snapshot()),
                ::testing::UnorderedElementsAre(kUsersPlist, kChapSecrets, kConfig));
    // /tmp is not in the snapshot, so the files that the typed touch commands would create are
    // looked for by name.
    for (const char* marker :
         {"/tmp/owned-password", "/tmp/owned-tick", "/tmp/owned-start", "/tmp/owned-domain"}) {
        EXPECT_FALSE(foundation::fileExistsAtPath(marker)) << marker;
    }
}

TEST_F(SettingsInSandbox, EachSaveReplacesTheFilesWhole) {
    Form first = validForm();
    first.secondaryDNS = "8.8.4.4";
    bench.fill(first);
    bench.controller.saveConfig(nullptr);
    Form second = validForm();
    second.userName = "second";
    second.passWord = "other pass";
    second.secondaryDNS = "";
    second.mydnsSearchDomain = "";
    bench.fill(second);
    bench.controller.saveConfig(nullptr);

    // The quotes appear because the password holds a blank, which would otherwise split it into
    // two words.
    EXPECT_EQ(foundation::contentsOfFile(kChapSecrets), "second * \"other pass\" *");
    EXPECT_EQ(loadedByANewController(), second);
}

TEST_F(SettingsInSandbox, AFailedStagingWriteLeavesTheInstalledFilesAsTheyWere) {
    bench.fill(validForm());
    bench.controller.saveConfig(nullptr);
    const auto installed = installedFiles();
    const std::size_t linesBefore = authorization.invocations().size();

    Form other = hostileForm();
    bench.fill(other);
    {
        const testsupport::ScopedTmpdir missing((bench.staging / "missing").string());
        bench.controller.saveConfig(nullptr);
    }

    // The first save already ran its lines, so the count is compared with that, not with zero.
    EXPECT_EQ(authorization.invocations().size(), linesBefore);
    EXPECT_EQ(installedFiles(), installed);
    EXPECT_EQ(bench.form(), other);
    EXPECT_EQ(bench.log.back(), "Config write error");
}

TEST_F(SettingsInSandbox, ARefusedDialogChangesNothingAndTheFormKeepsItsTexts) {
    bench.fill(validForm());
    bench.controller.saveConfig(nullptr);
    const auto installed = installedFiles();

    exec::RefusingAuthorization refusing;
    SettingsBench refused(refusing);
    const Form typed = hostileForm();
    refused.fill(typed);

    EXPECT_EQ(refused.controller.writeConfig(), 0);

    EXPECT_EQ(refused.form(), typed);
    EXPECT_EQ(installedFiles(), installed);
    EXPECT_THAT(refused.stagingLeftovers(), IsEmpty());
}

// The form before a load, with a text in every field so that what a load leaves shows.
Form shownBefore() {
    // The eight texts differ from each other, so a value loaded into the wrong field is noticed.
    return {"shown user", "shown password", "1.1.1.1",      "1.1.1.2",
            "1.1.1.3",    "1.1.1.4",        "shown.domain", "shown secret"};
}

// The file a save of validForm() writes, as the system might rewrite it in binary form.
std::string savedConfigInBinaryForm(SettingsBench& bench) {
    bench.fill(validForm());
    bench.controller.saveConf();
    const std::string binary = (bench.harness.scratch / "binary.plist");
    // The Python program stands in single quotes for the shell, so its own strings use double
    // ones. Both paths go in unquoted and must hold no blanks.
    const testsupport::CommandResult converted = testsupport::runCommand(
        std::string("python3 -c 'import plistlib, sys; tree = plistlib.load(open(sys.argv[1], "
                    "\"rb\")); open(sys.argv[2], \"wb\").write(plistlib.dumps(tree, "
                    "fmt=plistlib.FMT_BINARY))' ") +
        kConfig + " " + binary);
    EXPECT_EQ(converted.exitStatus, 0);
    return foundation::contentsOfFile(binary).value_or("");
}

struct LoadCase {
    const char* name;
    // An absent file and an empty one differ: the first leaves the form alone and logs nothing,
    // the second still empties the search domain and logs "Config loaded".
    std::optional<std::string> configFile;  // absent: no file
    std::optional<std::string> usersFile;
    Form expected;
    std::vector<std::string> log;
};

TEST_F(SettingsInSandbox, LoadingLeavesExactlyTheFieldsWithoutAValue) {
    const Form before = shownBefore();
    // A configuration file without a usable L2TP service yields the empty search domain and
    // nothing else, so that one field is overwritten while the seven others stay.
    Form onlyDomainEmptied = before;
    onlyDomainEmptied.mydnsSearchDomain = "";
    Form savedConfig = validForm();
    savedConfig.userName = before.userName;
    savedConfig.passWord = before.passWord;
    // The password in this case is the integer 1, which is no text, so the shown password stays.
    Form userOnly = before;
    userOnly.userName = "u";

    const std::vector<LoadCase> cases{
        {"NeitherFile", std::nullopt, std::nullopt, before, {}},
        {"NotPropertyLists",
         "user * pw *",
         "not a plist",
         onlyDomainEmptied,
         {"User loaded", "Config loaded"}},
        {"RootsAreArrays",
         xmlPlist("<array/>"),
         xmlPlist("<array/>"),
         onlyDomainEmptied,
         {"User loaded", "Config loaded"}},
        {"EmptyFiles", "", "", onlyDomainEmptied, {"User loaded", "Config loaded"}},
        {"BinaryConfigAndEmptyPassword",
         savedConfigInBinaryForm(bench),
         xmlPlist("<dict><key>User</key><string>u</string><key>Password</key><string/></dict>"),
         [&] {
             // The password stays "shown password": an empty string in users.plist counts as no
             // value.
             Form expected = savedConfig;
             expected.userName = "u";
             return expected;
         }(),
         {"User loaded", "Config loaded"}},
        {"OnlyUsers",
         std::nullopt,
         xmlPlist("<dict><key>User</key><string>u</string><key>Password</key><integer>1</integer>"
                  "</dict>"),
         userOnly,
         {"User loaded"}},
    };
    for (const LoadCase& loadCase : cases) {
        SCOPED_TRACE(loadCase.name);
        // Removed first so that no file of the case before, or of the save behind the binary case,
        // is still there; fs::remove takes a missing file without an error.
        fs::remove(kConfig);
        fs::remove(kUsersPlist);
        if (loadCase.configFile) {
            ASSERT_TRUE(foundation::writeFileAtomically(kConfig, *loadCase.configFile));
        }
        if (loadCase.usersFile) {
            ASSERT_TRUE(foundation::writeFileAtomically(kUsersPlist, *loadCase.usersFile));
        }

        exec::RecordingAuthorization another;
        // A fresh bench for each case starts with an empty log and none of the texts loaded
        // before.
        SettingsBench next(another);
        next.fill(before);
        next.controller.loadConfig(nullptr);

        EXPECT_EQ(next.form(), loadCase.expected);
        EXPECT_EQ(next.log, loadCase.log);
    }
}

}  // namespace
}  // namespace settings_test
