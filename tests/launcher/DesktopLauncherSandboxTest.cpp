// The desktop launcher as the users of one computer meet it. This test's sandbox machine plays the
// computer: the build is installed in it as the package lays it out, users are made here, and the
// VPN machine the system boots runs at its installed place, inside this one.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/Command.h"
#include "tests/support/PrivateXSocketFolder.h"
#include "tests/support/SandboxMachine.h"

namespace launchertest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kMachine = "/var/lib/vpn-quillon/machine";
constexpr const char* kRootPart = "/usr/lib/vpn-quillon/launch";
constexpr const char* kSandbox = "/usr/lib/vpn-quillon/sandbox";
constexpr const char* kEntry = "/usr/share/applications/vpn-quillon.desktop";
// What the first user's display cookie holds; nobody else may see it.
constexpr const char* kAliceSecret = "alice-cookie-4f1c9e";

std::string quoted(const std::string& text) {
    std::string result = "'";
    for (const char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

testsupport::CommandResult sh(const std::string& line) {
    return testsupport::runCommand("(" + line + ") 2>&1");
}

std::string output(const std::string& line) { return sh(line).output; }

// A shell line run as `user` with a fresh environment of the user's own, as a desktop's session
// would start it, and no core files from an application that finds no display.
std::string asUser(const std::string& user, const std::string& line) {
    return "setpriv --reuid=" + user + " --regid=" + user + " --init-groups env -i HOME=/home/" +
           user + " PATH=/usr/local/bin:/usr/bin:/bin sh -c " + quoted("ulimit -c 0; " + line);
}

// A shell line run as root inside the VPN machine.
std::string inMachine(const std::string& line) {
    return std::string(kSandbox) + " " + kMachine + " enter -- sh -c " + quoted(line);
}

std::string uidOf(const std::string& user) { return output("id -u " + user + " | tr -d '\\n'"); }

class DesktopLauncher : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::insideSandboxMachine());
        // The whole install, as the package lays it out.
        const char* build = std::getenv("QUILLON_BUILD_DIR");
        ASSERT_NE(build, nullptr) << "QUILLON_BUILD_DIR names no build folder";
        const auto installed =
            sh("cmake --install " + std::string(build) + " --prefix /usr >/dev/null");
        ASSERT_EQ(installed.exitStatus, 0) << installed.output;
        // bob administers this computer (group sudo); the others do not.
        for (const char* user : {"alice", "mallory", "bob", "eve"}) {
            const std::string groups = std::string(user) == "bob" ? "--groups sudo " : "";
            const auto made = sh("useradd --create-home " + groups + user);
            ASSERT_EQ(made.exitStatus, 0) << made.output;
        }
        const auto cookie = sh(asUser(
            "alice", "umask 077 && printf " + std::string(kAliceSecret) + " >~/.Xauthority"));
        ASSERT_EQ(cookie.exitStatus, 0) << cookie.output;
        standInForTheLoginManager();
    }

    void TearDown() override {
        if (booted_) sh(std::string(kSandbox) + " " + kMachine + " stop");
    }

    // polkit learns from the login manager who sits at a local active session, and this machine
    // has none: this rule says so of alice, mallory and bob, not of eve. It waits, bounded, until
    // polkitd has read the rule and the action.
    void standInForTheLoginManager() {
        std::ofstream("/etc/polkit-1/rules.d/10-active-sessions.rules")
            << "polkit.addRule(function(action, subject) {\n"
               "    if (action.id == 'org.vpnquillon.launch' &&\n"
               "        ['alice', 'mallory', 'bob'].indexOf(subject.user) >= 0)\n"
               "        return polkit.Result.YES;\n"
               "});\n";
        const auto granted =
            sh(asUser("alice",
                      "for i in $(seq 100); do pkcheck --action-id org.vpnquillon.launch "
                      "--process $$ && exit 0; sleep 0.1; done; exit 1"));
        ASSERT_EQ(granted.exitStatus, 0)
            << "polkitd did not take the test's rule: " << granted.output;
    }

    // Boots the VPN machine at its installed place with the installed sandbox alone, as the
    // system does: nothing names a build's parts. Its layers need a file system of their own: an
    // overlay's upper layer cannot lie on this machine's overlay.
    void bootTheMachine() {
        const auto booted =
            sh("unset QUILLON_BUILD_DIR QUILLON_SANDBOX_INIT QUILLON_VPND QUILLON_STARTUP_ITEMS "
               "QUILLON_PRIVILEGED_HELPER QUILLON_APPLICATION && mkdir -p /var/lib/vpn-quillon && "
               "mount -t tmpfs -o mode=0755 tmpfs /var/lib/vpn-quillon && " +
               std::string(kSandbox) + " " + kMachine + " start");
        ASSERT_EQ(booted.exitStatus, 0) << booted.output;
        booted_ = true;
    }

    bool booted_ = false;
};

TEST_F(DesktopLauncher, WithoutTheMachineTheLauncherSaysSoAndFails) {
    // A notifier that records what the desktop would show.
    std::filesystem::create_directories("/usr/local/bin");
    std::ofstream("/usr/local/bin/notify-send")
        << "#!/bin/sh\nprintf '%s|' \"$@\" >>/tmp/notified\n";
    std::filesystem::permissions("/usr/local/bin/notify-send", std::filesystem::perms(0755));
    const auto launched = sh(asUser("alice", "DISPLAY=:99 vpn-quillon"));
    EXPECT_NE(launched.exitStatus, 0);
    EXPECT_THAT(launched.output, HasSubstr("vpn-quillon: the VPN Quillon machine does not run"));
    EXPECT_THAT(output("cat /tmp/notified"),
                HasSubstr("VPN Quillon did not start|the VPN Quillon machine does not run"));
}

// Each attempt of a second local user, mallory, to turn the root part against the first, alice,
// or against the machine. An empty refusal is a launch that goes ahead, for mallory as mallory.
struct Attempt {
    const char* what;
    const char* user;
    std::string prepareInMachine;  // run as root inside the machine first
    std::string line;              // run as the user
    const char* refusal;
};

TEST_F(DesktopLauncher, ASecondUserGetsNothingThroughTheRootPart) {
    bootTheMachine();
    const std::string mallory = uidOf("mallory");
    const std::string malloryRuntime = "/run/user/" + mallory;
    const std::string shadow = output(inMachine("sha256sum /etc/shadow"));
    const std::string pkexec = std::string("DISPLAY=:99 pkexec ") + kRootPart;
    const Attempt attempts[] = {
        {"a command of its own for the root part", "mallory", "",
         pkexec + " /bin/sh -c 'id >/tmp/ran'", "takes no arguments"},
        {"the root part run as the first user", "mallory", "",
         "DISPLAY=:99 pkexec --user alice " + std::string(kRootPart), "part that pkexec runs"},
        {"the first user's id named", "mallory", "", "PKEXEC_UID=" + uidOf("alice") + " " + pkexec,
         ""},
        {"the first user's display cookie", "mallory", "",
         "XAUTHORITY=/home/alice/.Xauthority " + pkexec, "cannot read the display's cookie"},
        {"a link to the password file where the cookie goes", "mallory",
         "install -d -m 0700 -o mallory -g mallory " + malloryRuntime +
             " && setpriv --reuid=mallory --regid=mallory --init-groups ln -sfn /etc/shadow " +
             malloryRuntime + "/Xauthority",
         "printf mallory >~/cookie && XAUTHORITY=$HOME/cookie " + pkexec, "could not be written"},
    };
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.what);
        if (!attempt.prepareInMachine.empty()) {
            const auto prepared = sh(inMachine(attempt.prepareInMachine));
            ASSERT_EQ(prepared.exitStatus, 0) << prepared.output;
        }
        const auto tried = sh(asUser(attempt.user, attempt.line));
        if (*attempt.refusal != '\0') {
            EXPECT_EQ(tried.exitStatus, 1) << tried.output;
            EXPECT_THAT(tried.output, HasSubstr("vpn-quillon: "));
            EXPECT_THAT(tried.output, HasSubstr(attempt.refusal));
        } else {
            EXPECT_THAT(tried.output, Not(HasSubstr("vpn-quillon: "))) << "not refused";
        }
        EXPECT_THAT(output(inMachine("cat " + malloryRuntime + "/* 2>/dev/null")),
                    Not(HasSubstr(kAliceSecret)));
    }
    // eve's launch never reached the root part: polkit refuses a caller with no active session.
    const auto outside = sh(asUser("eve", pkexec));
    EXPECT_EQ(outside.exitStatus, 127) << outside.output;
    EXPECT_THAT(outside.output, HasSubstr("Not authorized"));

    EXPECT_NE(sh("test -e /tmp/ran").exitStatus, 0) << "the root part ran the caller's command";
    EXPECT_EQ(output(inMachine("sha256sum /etc/shadow")), shadow)
        << "the machine's passwords changed";
    EXPECT_EQ(output(inMachine("ls -d /run/user/" + uidOf("alice") + " /run/user/" + uidOf("eve") +
                               " 2>/dev/null")),
              "")
        << "a folder was made for a user who did not launch";
    EXPECT_EQ(output(inMachine("stat -c %U " + malloryRuntime)), "mallory\n");
    EXPECT_THAT(output(inMachine("id -nG mallory")), Not(HasSubstr("admin")));
}

TEST_F(DesktopLauncher, OnlyAnAdministratorOfTheComputerAdministersTheMachine) {
    bootTheMachine();
    // alice administered the machine once, as a member of group sudo then.
    ASSERT_EQ(sh(inMachine("usermod --append --groups admin alice")).exitStatus, 0);
    const std::string shadow = output(inMachine("sha256sum /etc/shadow"));
    for (const char* user : {"alice", "bob"}) {
        sh(asUser(user, "DISPLAY=:99 vpn-quillon"));
    }
    EXPECT_THAT(output(inMachine("id -nG alice")), Not(HasSubstr("admin")));
    EXPECT_THAT(output(inMachine("id -nG bob")), HasSubstr("admin"));
    // Neither gets a password: the administrator dialog takes the computer's own.
    EXPECT_EQ(output(inMachine("sha256sum /etc/shadow")), shadow);
}

// An X server that lets in only the holders of alice's cookie, on a display of this test's socket
// folder (the machine's network is its own, so no server outside shares the number). The cookie
// lies where a desktop's login manager keeps it, in alice's runtime folder: a file system of its
// own, which the VPN machine does not show (it shows the folder beneath, alice's and empty).
class AlicesDisplay {
  public:
    AlicesDisplay() {
        if (!testsupport::usePrivateXSocketFolder()) return;
        const std::string number =
            output("for n in $(seq 10 99); do [ -e /tmp/.X$n-lock ] || { echo $n; exit; }; done");
        const std::string runtime = "/run/user/" + uidOf("alice");
        cookie_ = runtime + "/gdm/Xauthority";
        if (number.empty() ||
            sh("install -d -m 0700 -o alice -g alice " + runtime +
               " && mount -t tmpfs -o mode=0700,uid=alice,gid=alice tmpfs " + runtime)
                    .exitStatus != 0) {
            return;
        }
        const std::string name = ":" + number.substr(0, number.size() - 1);
        const auto cookie =
            sh(asUser("alice", "mkdir " + runtime + "/gdm && xauth -f " + cookie_ + " add " + name +
                                   " . $(od -An -tx1 -N16 /dev/urandom | tr -d ' "
                                   "\\n')"));
        if (cookie.exitStatus != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execlp("Xvfb", "Xvfb", name.c_str(), "-auth", cookie_.c_str(), "-nolisten", "tcp",
                     "-screen", "0", "1024x768x24", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        name_ = name;
        if (sh("for i in $(seq 100); do " + x("xwininfo -root") +
               " >/dev/null && exit 0; sleep 0.1; done; exit 1")
                .exitStatus != 0) {
            name_.clear();
        }
    }
    ~AlicesDisplay() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    AlicesDisplay(const AlicesDisplay&) = delete;
    AlicesDisplay& operator=(const AlicesDisplay&) = delete;

    // Empty when no server runs.
    const std::string& name() const { return name_; }

    // An X client's command line, run with alice's cookie.
    std::string x(const std::string& command) const {
        return "DISPLAY=" + name_ + " XAUTHORITY=" + cookie_ + " " + command;
    }

  private:
    std::string cookie_;
    pid_t pid_ = -1;
    std::string name_;
};

TEST_F(DesktopLauncher, TheEntryShowsTheWindowOfTheCallersOwnApplicationInTheMachine) {
    const AlicesDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    bootTheMachine();

    const auto launched =
        sh(asUser("alice", display.x("gio launch ") + kEntry + " >/tmp/alice-launch.log 2>&1"));
    ASSERT_EQ(launched.exitStatus, 0) << launched.output;
    const auto window = sh("for i in $(seq 300); do " +
                           display.x("xdotool search --onlyvisible --name '^VPN Quillon$'") +
                           " && exit 0; sleep 0.2; done; exit 1");
    ASSERT_EQ(window.exitStatus, 0)
        << "no window; the launch said: " << output("cat /tmp/alice-launch.log");

    // A dock matches the window to the entry by its class.
    EXPECT_EQ(
        output(display.x("xprop -id $(" +
                         display.x("xdotool search --onlyvisible --name '^VPN Quillon$'") +
                         " | head -1) WM_CLASS | sed 's/.*, //'")),
        "\"" + output("sed -n 's/^StartupWMClass=//p' " + std::string(kEntry) + " | tr -d '\\n'") +
            "\"\n")
        << "the entry's StartupWMClass is not the window's class";

    // The window is the application's in the machine, run as alice with only what it needs.
    const std::string app = "/proc/$(pgrep -x 'VPN Quillon')";
    EXPECT_EQ(output(inMachine("stat -c %u " + app)), uidOf("alice") + "\n");
    EXPECT_EQ(output(inMachine("tr '\\0' '\\n' <" + app + "/environ | cut -d= -f1 | sort")),
              "DISPLAY\nHOME\nLOGNAME\nPATH\nUSER\nXAUTHORITY\nXDG_RUNTIME_DIR\n");
}

}  // namespace
}  // namespace launchertest
