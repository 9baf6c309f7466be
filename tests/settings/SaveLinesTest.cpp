// What a save runs and writes, seen through the recording authorization: the administrator lines
// letter for letter, the staged files, the log, and the failures that install nothing.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/controller/RemoteAccessServers.h"
#include "app/controller/UsersPlist.h"
#include "exec/ShellQuote.h"
#include "exec/auth/RecordingAuthorization.h"
#include "foundation/FileContents.h"
#include "foundation/PropertyList.h"
#include "machine/vpnd/PppdSecretsWords.h"
#include "tests/settings/SettingsBench.h"
#include "tests/support/Command.h"

namespace settings_test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kConfigName = "com.apple.RemoteAccessServers.plist";

// A staged file as the install line found it.
struct Staged {
    std::string stagingPath;
    std::string content;
    fs::perms folderPermissions;
    fs::perms filePermissions;  // what a copy into a new system file would start with
};

// Answers every run with success and keeps, by file name, what each install line was given.
class StagedFiles {
  public:
    exec::RecordingAuthorization::Responder responder() {
        return [this](const exec::RecordingAuthorization::Invocation& invocation) {
            capture(invocation.arguments.back());
            return exec::RecordingAuthorization::Reply{};
        };
    }

    const Staged& operator[](const std::string& name) const { return staged_.at(name); }
    std::size_t size() const { return staged_.size(); }

  private:
    void capture(const std::string& line) {
        static const std::regex install("/bin/(cp|mv) -f '([^']+)' '[^']+'");
        std::smatch match;
        if (!std::regex_match(line, match, install)) return;
        const fs::path path = match[2].str();
        staged_[path.filename()] = {path, foundation::contentsOfFile(path).value_or("<missing>"),
                                    fs::status(path.parent_path()).permissions(),
                                    fs::status(path).permissions()};
    }

    std::map<std::string, Staged> staged_;
};

// The six lines of a save, given where its three files were staged.
std::vector<std::string> expectedLines(const StagedFiles& staged) {
    const auto install = [&staged](const char* command, const std::string& name,
                                   const char* folder) {
        return std::string(command) + " '" + staged[name].stagingPath + "' '" + folder + "'";
    };
    const std::string config =
        std::string("/Library/Preferences/SystemConfiguration/") + kConfigName;
    return {
        install("/bin/cp -f", "users.plist", "/etc/ppp/"),
        "/usr/sbin/chown root:admin /etc/ppp/users.plist && /bin/chmod 640 /etc/ppp/users.plist",
        install("/bin/cp -f", "chap-secrets", "/etc/ppp/"),
        "/usr/sbin/chown root:wheel /etc/ppp/chap-secrets && /bin/chmod 600 /etc/ppp/chap-secrets",
        install("/bin/mv -f", kConfigName, "/Library/Preferences/SystemConfiguration/"),
        "/usr/sbin/chown root:admin " + config + " && /bin/chmod 640 " + config,
    };
}

class SaveLinesTest : public ::testing::Test {
  protected:
    SaveLinesTest() { authorization.setResponder(staged.responder()); }

    StagedFiles staged;
    exec::RecordingAuthorization authorization;
    SettingsBench bench{authorization};
};

TEST_F(SaveLinesTest, RunsTheInstallLinesThenOwnerAndModeForEachFile) {
    bench.fill(validForm());
    bench.controller.saveConfig(nullptr);

    ASSERT_EQ(staged.size(), 3u);
    EXPECT_EQ(authorization.shellLines(), expectedLines(staged));
    for (const char* name : {"users.plist", "chap-secrets", kConfigName}) {
        const fs::path path = staged[name].stagingPath;
        EXPECT_EQ(path.parent_path().parent_path(), bench.staging) << name;
        EXPECT_THAT(path.parent_path().filename().string(),
                    ::testing::StartsWith("vpnquillon-staging."));
        EXPECT_EQ(staged[name].folderPermissions, fs::perms::owner_all) << name;
        // Each holds a secret: a copy into a new system file must not be readable by all
        // until its mode line runs.
        EXPECT_EQ(staged[name].filePermissions, fs::perms::owner_read | fs::perms::owner_write)
            << name;
    }
    EXPECT_NE(fs::path(staged["users.plist"].stagingPath).parent_path(),
              fs::path(staged["chap-secrets"].stagingPath).parent_path());
    EXPECT_THAT(bench.stagingLeftovers(), IsEmpty());
    EXPECT_THAT(bench.log, ElementsAre("Config written successfully"));
}

TEST_F(SaveLinesTest, StagesTheAccountFilesExactly) {
    bench.fill(validForm());
    bench.controller.saveConfig(nullptr);

    EXPECT_EQ(staged["chap-secrets"].content, "vpnuser * s3cret *");
    const std::string& users = staged["users.plist"].content;
    EXPECT_THAT(users, ::testing::StartsWith("<?xml"));
    EXPECT_EQ(foundation::dictionaryFromPropertyList(users),
              (foundation::PlistValue::Dictionary{{"User", "vpnuser"}, {"Password", "s3cret"}}));
}

TEST_F(SaveLinesTest, AnyTextIsSavedExactlyAndChangesNoLine) {
    const Form form = hostileForm();
    bench.fill(form);
    bench.controller.saveConfig(nullptr);

    ASSERT_EQ(staged.size(), 3u);
    EXPECT_EQ(authorization.shellLines(), expectedLines(staged));
    EXPECT_EQ(bench.form(), form);

    const FoundAccount account = readUsersPlist(
        foundation::dictionaryFromPropertyList(staged["users.plist"].content).value());
    EXPECT_EQ(account.user, form.userName);
    EXPECT_EQ(account.password, form.passWord);
    EXPECT_THAT(vpnd::pppdSecretsEntries(staged["chap-secrets"].content),
                ElementsAre(ElementsAre(form.userName, "*", form.passWord, "*")));

    EXPECT_EQ(readRemoteAccessSettings(
                  foundation::dictionaryFromPropertyList(staged[kConfigName].content).value()),
              remoteAccessSettingsOf(form));
    EXPECT_THAT(bench.log, ElementsAre("Config written successfully"));
}

struct OptionalSettings {
    const char* name;
    std::string secondaryDNS;
    std::string searchDomain;
};

void PrintTo(const OptionalSettings& settings, std::ostream* out) { *out << settings.name; }

class IndependentReaderTest : public SaveLinesTest,
                              public ::testing::WithParamInterface<OptionalSettings> {};

TEST_P(IndependentReaderTest, PlistlibReadsExactlyTheExpectedTree) {
    Form form = validForm();
    form.startAddress = "10.0.0.100 ";  // a trailing blank passes validation and is kept
    form.sharedSecret = "s e<c>r&e't \"x\"";
    form.secondaryDNS = GetParam().secondaryDNS;
    form.mydnsSearchDomain = GetParam().searchDomain;
    bench.fill(form);
    bench.controller.saveConfig(nullptr);

    const fs::path copy = bench.harness.scratch / kConfigName;
    ASSERT_TRUE(foundation::writeFileAtomically(copy, staged[kConfigName].content));
    std::string line =
        "python3 " + exec::shellQuote(QUILLON_SETTINGS_TEST_DIR "/check_remote_access_plist.py");
    for (const std::string& argument :
         {copy.string(), form.startAddress, form.endAddress, form.primaryDNS, form.secondaryDNS,
          form.mydnsSearchDomain, form.sharedSecret}) {
        line += " " + exec::shellQuote(argument);
    }
    const testsupport::CommandResult check = testsupport::runCommand(line);
    EXPECT_EQ(check.output, "OK\n");
    EXPECT_EQ(check.exitStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, IndependentReaderTest,
                         ::testing::Values(OptionalSettings{"Both", "8.8.8.8", "home.lan"},
                                           OptionalSettings{"NoSecondaryDNS", "", "home.lan"},
                                           OptionalSettings{"NoSearchDomain", "8.8.8.8", ""},
                                           OptionalSettings{"Neither", "", ""}),
                         [](const ::testing::TestParamInfo<OptionalSettings>& info) {
                             return std::string(info.param.name);
                         });

// A temporary folder whose path leaves room for a staging folder but not for the file written
// in it, so that the write itself fails.
fs::path folderTooDeepForStagedFiles(const fs::path& base) {
    fs::path folder = base;
    while (folder.string().size() < 4060) {
        folder /= std::string(std::min<std::size_t>(200, 4060 - folder.string().size() - 1), 'd');
    }
    fs::create_directories(folder);
    return folder;
}

TEST_F(SaveLinesTest, WithoutAStagingFolderNothingIsInstalled) {
    const testsupport::ScopedTmpdir missing((bench.staging / "missing").string());
    bench.fill(validForm());
    bench.controller.saveConfig(nullptr);

    EXPECT_THAT(authorization.invocations(), IsEmpty());
    EXPECT_THAT(bench.log, ElementsAre("Config write error"));
    EXPECT_EQ(bench.form(), validForm());
}

TEST_F(SaveLinesTest, AFailedStagingWriteInstallsNothingAndLeavesNoStagingFolder) {
    const fs::path deep = folderTooDeepForStagedFiles(bench.staging);
    const testsupport::ScopedTmpdir tooDeep(deep.string());
    bench.fill(validForm());
    bench.controller.saveConfig(nullptr);

    EXPECT_THAT(authorization.invocations(), IsEmpty());
    EXPECT_THAT(bench.log, ElementsAre("Config write error"));
    EXPECT_TRUE(fs::is_empty(deep)) << "staging folders are removed";
    EXPECT_EQ(bench.form(), validForm());
}

// Until it goes, this process writes no file beyond `bytes`: a longer write fails with EFBIG
// instead of raising SIGXFSZ.
class ScopedFileSizeLimit {
  public:
    explicit ScopedFileSizeLimit(rlim_t bytes) : previousHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        const rlimit limit{std::min(bytes, previous_.rlim_max), previous_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

  private:
    void (*previousHandler_)(int);
    rlimit previous_{};
};

// The property list is far longer than the chap-secrets line, so a limit between the two fails
// only its write; chap-secrets is installed all the same.
TEST_F(SaveLinesTest, AFailedUsersPlistWriteStillInstallsChapSecrets) {
    bench.fill(validForm());
    {
        const ScopedFileSizeLimit limit(64);
        bench.controller.saveUser();
    }

    ASSERT_EQ(staged.size(), 1u);
    EXPECT_EQ(staged["chap-secrets"].content, "vpnuser * s3cret *");
    EXPECT_THAT(authorization.shellLines(),
                ElementsAre("/bin/cp -f '" + staged["chap-secrets"].stagingPath + "' '/etc/ppp/'",
                            "/usr/sbin/chown root:wheel /etc/ppp/chap-secrets && /bin/chmod 600 "
                            "/etc/ppp/chap-secrets"));
    EXPECT_THAT(bench.stagingLeftovers(), IsEmpty());
    EXPECT_THAT(bench.log, IsEmpty());
}

TEST(RefusedSaveTest, ARefusedDialogChangesNothingAndKeepsTheForm) {
    exec::RefusingAuthorization authorization;
    SettingsBench bench(authorization);
    const Form form = hostileForm();
    bench.fill(form);

    EXPECT_EQ(bench.controller.writeConfig(), 0);

    // The three install lines only: nothing was installed whose owner and mode could be set.
    EXPECT_EQ(authorization.attempts(), 3);
    EXPECT_NE(bench.controller.err, 0);
    EXPECT_EQ(bench.form(), form);
    EXPECT_THAT(bench.stagingLeftovers(), IsEmpty());
    EXPECT_THAT(bench.alerts.shown(), IsEmpty());
    // The save cannot learn that the move was refused.
    EXPECT_THAT(bench.log, ElementsAre("Config written successfully"));
}

// The save command ended at one of its six lines (the install and the owner-and-mode line of each
// file) by the status of that line's run.
struct EndedSave {
    const char* name;
    int line;  // 1 for the first
    exec::OSStatus status;
    std::vector<std::string> alerts;
    std::vector<std::string> log;
};

void PrintTo(const EndedSave& ended, std::ostream* out) { *out << ended.name; }

class EndedSaveTest : public testing::TestWithParam<EndedSave> {};

TEST_P(EndedSaveTest, RunsNothingAfterTheLineAndTellsOnce) {
    const EndedSave& ended = GetParam();
    int lines = 0;
    exec::RecordingAuthorization authorization([&](const auto&) {
        return exec::RecordingAuthorization::Reply{
            ++lines == ended.line ? ended.status : exec::errAuthorizationSuccess, ""};
    });
    SettingsBench bench(authorization);
    bench.fill(validForm());

    bench.controller.saveConfig(nullptr);

    EXPECT_EQ(authorization.shellLines().size(), static_cast<std::size_t>(ended.line));
    std::vector<std::string> alerts;
    for (const auto& alert : bench.alerts.shown()) alerts.push_back(alert.message);
    EXPECT_EQ(alerts, ended.alerts);
    ASSERT_EQ(bench.log.size(), ended.log.size());
    for (std::size_t i = 0; i < ended.log.size(); ++i) {
        EXPECT_THAT(bench.log[i], testing::StartsWith(ended.log[i]));
    }
    EXPECT_EQ(bench.form(), validForm());
    EXPECT_THAT(bench.stagingLeftovers(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EndedSaveTest,
    testing::Values(
        EndedSave{"CancelledAtTheFirstLine",
                  1,
                  exec::errAuthorizationCanceled,
                  {},
                  {"Save Settings was cancelled at the administrator dialog; no administrator "
                   "line had run"}},
        EndedSave{"CancelledAtALaterLine",
                  3,
                  exec::errAuthorizationCanceled,
                  {},
                  {"Save Settings was cancelled at the administrator dialog; administrator lines "
                   "already run: [/bin/cp -f '"}},
        EndedSave{"RefusedAtTheFirstLine",
                  1,
                  exec::errAuthorizationDenied,
                  {"The settings were not installed: the administrator's name or password was "
                   "not accepted."},
                  {"Save Settings ended: the administrator's name or password was not accepted "
                   "(status -60005); no administrator line had run"}},
        EndedSave{"RefusedAtTheConfiguration",
                  5,
                  exec::errAuthorizationDenied,
                  {"The settings were not installed: the administrator's name or password was "
                   "not accepted.\n\nDone: the account file users.plist; the account file "
                   "chap-secrets.\nNot done: the server configuration."},
                  {"Save Settings ended: the administrator's name or password was not accepted "
                   "(status -60005); administrator lines already run: [/bin/cp -f '"}},
        EndedSave{"UnavailableAtTheFirstLine",
                  1,
                  exec::errAuthorizationInternal,
                  {},
                  {"Save Settings ended: administrator rights are unavailable; no administrator "
                   "line had run"}},
        EndedSave{"NotRunAtChapSecrets",
                  3,
                  exec::errAuthorizationToolExecuteFailure,
                  {"The settings were not installed: an administrator command could not be run."
                   "\n\nDone: the account file users.plist.\nNot done: the account file "
                   "chap-secrets; the server configuration."},
                  {"Save Settings ended: an administrator command could not be run (status "
                   "-60031); administrator lines already run: [/bin/cp -f '"}}),
    [](const testing::TestParamInfo<EndedSave>& info) { return info.param.name; });

}  // namespace
}  // namespace settings_test
