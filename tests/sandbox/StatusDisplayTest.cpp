// The status display of the window follows the machine's real process list (a process named
// like the daemon) and the real DNS add-on folder. Runs inside a sandbox machine.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/controller/VPN_VantorelAppDelegate.h"
#include "app/toolkit/headless/HeadlessDesktop.h"
#include "app/toolkit/headless/HeadlessWindowLayout.h"
#include "exec/auth/RecordingAuthorization.h"
#include "foundation/Bundle.h"
#include "foundation/FileContents.h"
#include "foundation/UserDefaults.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kDnsAddOn = "/usr/local/vpndns";

// A copy of sleep named like the daemon, so that it shows under that name in the process list; it
// runs until the object goes.
class ProcessNamedLikeTheDaemon {
  public:
    explicit ProcessNamedLikeTheDaemon(const fs::path& folder) {
        const fs::path program = folder / "vpnd";
        fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
        fs::permissions(program, fs::perms::owner_all);
        char name[] = "vpnd";
        char duration[] = "infinity";
        char* arguments[] = {name, duration, nullptr};
        if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, arguments, environ) != 0) {
            pid_ = -1;
        }
    }
    ~ProcessNamedLikeTheDaemon() { stop(); }
    ProcessNamedLikeTheDaemon(const ProcessNamedLikeTheDaemon&) = delete;
    ProcessNamedLikeTheDaemon& operator=(const ProcessNamedLikeTheDaemon&) = delete;

    bool started() const { return pid_ > 0; }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
};

enum class DaemonState { Running, Stopped };
enum class DnsAddOn { Folder, PlainFile, Absent };

struct ExpectedDisplay {
    std::string switchPicture;
    std::string statusPicture;
    std::string statusText;
    bool fieldsEnabled;
};

ExpectedDisplay expectedFor(DaemonState state) {
    if (state == DaemonState::Running) return {"onswitch.png", "green.png", "Started", false};
    return {"offswitch.png", "red.png", "Stopped", true};
}

void installDnsAddOn(DnsAddOn kind) {
    fs::remove_all(kDnsAddOn);
    if (kind == DnsAddOn::Folder) fs::create_directories(kDnsAddOn);
    if (kind == DnsAddOn::PlainFile) std::ofstream(kDnsAddOn) << "not a folder\n";
}

class StatusDisplay : public testing::Test {
  protected:
    void SetUp() override {
        // The test changes system folders: only a sandbox machine may have them changed.
        ASSERT_EQ(foundation::contentsOfFile("/proc/1/comm").value_or(""), "sandbox-init\n")
            << "run inside a sandbox machine (scripts/sandboxed-gtest)";
        layout.connect(controller);
    }
    void TearDown() override {
        fs::remove_all(kDnsAddOn);
        fs::remove_all(scratch);
    }

    static fs::path makeScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "status-display.XXXXXX").string();
        return mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    }

    // Every field that the display enables or disables, by name.
    std::vector<std::pair<const char*, const toolkit::TextField*>> editableFields() const {
        return {{"userName", &layout.userName},
                {"passWord", &layout.passWord},
                {"startAddress", &layout.startAddress},
                {"endAddress", &layout.endAddress},
                {"primaryDNS", &layout.primaryDNS},
                {"secondaryDNS", &layout.secondaryDNS},
                {"mydnsSearchDomain", &layout.mydnsSearchDomain},
                {"sharedSecret", &layout.sharedSecret},
                {"myComputerIP", &layout.myComputerIP}};
    }

    void expectDisplay(const ExpectedDisplay& expected) const {
        EXPECT_EQ(layout.onSwitch.imageName(), expected.switchPicture);
        EXPECT_EQ(layout.onStatus.imageName(), expected.statusPicture);
        EXPECT_EQ(layout.statusText.stringValue(), expected.statusText);
        for (const auto& [name, field] : editableFields()) {
            EXPECT_EQ(field->isEnabled(), expected.fieldsEnabled) << name;
        }
    }

    const fs::path scratch = makeScratchFolder();
    toolkit::HeadlessWindowLayout layout;
    exec::RecordingAuthorization authorization;
    toolkit::HeadlessAlertPanel alerts;
    toolkit::HeadlessWorkspace workspace;
    foundation::UserDefaults defaults{(scratch / "defaults.ini").string()};
    foundation::Bundle bundle{(scratch / "VPN Quillon.app" / "Contents").string()};
    VPN_VantorelAppDelegate controller{{authorization, alerts, workspace, defaults, bundle}};
};

class StatusDisplayForState
    : public StatusDisplay,
      public testing::WithParamInterface<std::tuple<DaemonState, DnsAddOn>> {};

TEST_P(StatusDisplayForState, ShowsTheDaemonStateAndTheDnsAddOn) {
    const auto [state, addOn] = GetParam();
    installDnsAddOn(addOn);
    std::optional<ProcessNamedLikeTheDaemon> daemon;
    if (state == DaemonState::Running) {
        daemon.emplace(scratch);
        ASSERT_TRUE(daemon->started());
    }

    controller.setState();

    expectDisplay(expectedFor(state));
    EXPECT_EQ(layout.useWABButton.state(),
              addOn == DnsAddOn::Absent ? toolkit::NSOffState : toolkit::NSOnState);
    EXPECT_TRUE(authorization.invocations().empty()) << "the state is read without privileges";
}

std::string caseName(const testing::TestParamInfo<StatusDisplayForState::ParamType>& info) {
    const auto [state, addOn] = info.param;
    const char* addOnNames[] = {"AddOnFolder", "AddOnPlainFile", "NoAddOn"};
    return std::string(state == DaemonState::Running ? "Running" : "Stopped") +
           addOnNames[static_cast<int>(addOn)];
}

INSTANTIATE_TEST_SUITE_P(
    DaemonAndAddOn, StatusDisplayForState,
    testing::Combine(testing::Values(DaemonState::Running, DaemonState::Stopped),
                     testing::Values(DnsAddOn::Folder, DnsAddOn::PlainFile, DnsAddOn::Absent)),
    caseName);

TEST_F(StatusDisplay, FollowsTheDaemonAsItStartsAndStops) {
    controller.setState();
    expectDisplay(expectedFor(DaemonState::Stopped));

    ProcessNamedLikeTheDaemon daemon(scratch);
    ASSERT_TRUE(daemon.started());
    controller.setState();
    expectDisplay(expectedFor(DaemonState::Running));

    daemon.stop();
    controller.setState();
    expectDisplay(expectedFor(DaemonState::Stopped));
}

}  // namespace
