// The real application window and administrator dialog on a real X display (Xvfb) in a fresh
// machine, run as an administrator of it: the password is typed into the dialog with X keyboard
// events, as a person types it.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/toolkit/qt/ApplicationAuthorization.h"
#include "app/toolkit/qt/ApplicationMain.h"
#include "app/toolkit/qt/QtAlertPanel.h"
#include "app/toolkit/qt/QtWorkspace.h"
#include "foundation/FileContents.h"
#include "tests/auth/AsMachineUser.h"
#include "tests/support/Command.h"
#include "tests/support/PrivateXSocketFolder.h"
#include "tests/support/SandboxMachine.h"

namespace authtest {
namespace {

const MachineUser kAdministrator{"ada", "Ada pass 1"};
constexpr const char* kUsersPlist = "/etc/ppp/users.plist";
constexpr const char* kChapSecrets = "/etc/ppp/chap-secrets";
// The screen as the application saw it when the first dialog showed.
constexpr const char* kScreenPicture = "/tmp/screen-with-dialog.png";
constexpr const char* kConfig =
    "/Library/Preferences/SystemConfiguration/com.apple.RemoteAccessServers.plist";

// An X server of its own, on a display number it chose itself.
class VirtualDisplay {
  public:
    VirtualDisplay() {
        if (!testsupport::usePrivateXSocketFolder()) return;
        int chosen[2];
        if (::pipe(chosen) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(chosen[1], 3);
            ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0",
                     "1024x768x24", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(chosen[1]);
        char number[16] = {};
        const ssize_t received = ::read(chosen[0], number, sizeof number - 1);
        ::close(chosen[0]);
        if (received > 0) name_ = ":" + std::string(number, std::strcspn(number, "\n"));
    }
    ~VirtualDisplay() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return name_; }

  private:
    pid_t pid_ = -1;
    std::string name_;
};

// Called with each new administrator dialog and what tells the test's process of it; by default
// the test's process is told at once.
using DialogSeen = std::function<void(QWidget& dialog, const std::function<void()>& tell)>;

// The application as its main builds it, for the user, with the window's controls at hand.
// `script` runs once the window shows; `announce` tells the test's process of each
// administrator dialog ("dialog WINDOW-ID") as it appears.
void runTheApplication(const std::string& display, const std::function<void(QMainWindow&)>& script,
                       const std::function<void(const std::string&)>& announce,
                       const DialogSeen& dialogSeen) {
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("XDG_RUNTIME_DIR", ("/tmp/runtime-" + std::to_string(::getuid())).c_str(), 1);
    std::filesystem::create_directories(::getenv("XDG_RUNTIME_DIR"));
    std::filesystem::permissions(::getenv("XDG_RUNTIME_DIR"), std::filesystem::perms::owner_all);
    int argc = 1;
    char name[] = "VPN Quillon";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    toolkit::QtAlertPanel alerts;
    const foundation::Bundle bundle(QUILLON_BUNDLE_CONTENTS);
    toolkit::ApplicationAuthorization authorization(alerts, bundle);
    toolkit::QtWorkspace workspace(alerts);
    const std::string defaultsFile = "/tmp/defaults-" + std::to_string(::getuid()) + ".ini";
    std::ofstream(defaultsFile) << "[General]\ndonated=true\n";
    foundation::UserDefaults defaults(defaultsFile);

    QTimer dialogWatch;
    // Each dialog is a new window: told apart by its X window, as one may reuse another's memory.
    WId announced = 0;
    QObject::connect(&dialogWatch, &QTimer::timeout, [&] {
        QWidget* dialog = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == "administratorDialog" && widget->isVisible())
                dialog = widget;
        }
        if (dialog == nullptr || dialog->winId() == announced) return;
        announced = dialog->winId();
        QApplication::primaryScreen()->grabWindow(0).save(kScreenPicture);
        const std::string told = "dialog " + std::to_string(dialog->winId());
        const auto tell = [announce, told] { announce(told); };
        if (dialogSeen) {
            dialogSeen(*dialog, tell);
        } else {
            tell();
        }
    });
    dialogWatch.start(50);
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<QMainWindow*>(widget)) script(*window);
        }
        QApplication::quit();
    });
    toolkit::runApplication(application,
                            {authorization.services(), alerts, workspace, defaults, bundle});
}

// The window's switch, the control that starts and stops the server.
QPushButton* shownMainWindowSwitch() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<QMainWindow*>(widget)) {
            return window->findChild<QPushButton*>("onSwitch");
        }
    }
    return nullptr;
}

std::string text(QMainWindow& window, const char* field) {
    return window.findChild<QLineEdit*>(field)->text().toStdString();
}

// Owner, group and mode of a file, as "uid:gid mode".
std::string ownership(const char* path) {
    struct stat status {};
    if (::stat(path, &status) != 0) return "missing";
    char mode[8];
    std::snprintf(mode, sizeof mode, "%o", status.st_mode & 07777);
    return std::to_string(status.st_uid) + ":" + std::to_string(status.st_gid) + " " + mode;
}

// Answers each administrator dialog the application announces with `typing`, one xdotool command
// after another (such as "type TEXT", whose text runs to the end of its command).
void answerDialogs(int announcements, const std::string& display,
                   const std::vector<std::string>& typing, int& dialogs) {
    std::string line;
    char c;
    while (::read(announcements, &c, 1) == 1) {
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line.starts_with("dialog ")) {
            ++dialogs;
            // A picture of the screen with the first dialog over the window, for a person to
            // look at, when asked for.
            if (const char* shots = std::getenv("QUILLON_TEST_SHOTS"); shots && dialogs == 1) {
                std::filesystem::copy_file(kScreenPicture, std::string(shots) + "/auth-dialog.png",
                                           std::filesystem::copy_options::overwrite_existing);
            }
            const std::string xdotool = "DISPLAY=" + display + " xdotool ";
            testsupport::runCommand(xdotool + "windowfocus --sync " + line.substr(7));
            for (const std::string& command : typing) testsupport::runCommand(xdotool + command);
        }
        line.clear();
    }
}

class DialogOnXvfb : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::insideSandboxMachine());
        ASSERT_TRUE(addMachineUser(kAdministrator, true));
        ASSERT_FALSE(display.name().empty())
            << "Xvfb did not start on an X socket folder of its own";
    }

    // Runs the application as the administrator with `script` on its window, answering each
    // administrator dialog with `typing`; the observations come back with the number of dialogs.
    Observations runWithDialogsAnswered(
        const std::function<void(QMainWindow&, Observations&)>& script,
        const std::vector<std::string>& typing, int& dialogs,
        const std::function<void(QWidget&, const std::function<void()>&, Observations&)>&
            dialogSeen = {}) {
        return runAsMachineUser(
            kAdministrator.name,
            [&](Observations& seen, const auto& announce) {
                DialogSeen seenHere;
                if (dialogSeen) {
                    seenHere = [&](QWidget& dialog, const std::function<void()>& tell) {
                        dialogSeen(dialog, tell, seen);
                    };
                }
                runTheApplication(
                    display.name(), [&](QMainWindow& window) { script(window, seen); }, announce,
                    seenHere);
            },
            [&](pid_t, int announcements) {
                answerDialogs(announcements, display.name(), typing, dialogs);
            });
    }

    VirtualDisplay display;
};

// A valid form, field by field.
const std::pair<const char*, const char*> kForm[] = {
    {"userName", "vpnuser"},     {"passWord", "s3cret"},     {"startAddress", "10.0.0.20"},
    {"endAddress", "10.0.0.30"}, {"primaryDNS", "10.0.0.1"}, {"sharedSecret", "shared"}};

void fill(QMainWindow& window, const std::map<std::string, std::string>& changes = {}) {
    for (const auto& [field, value] : kForm) {
        const auto changed = changes.find(field);
        const std::string text = changed != changes.end() ? changed->second : value;
        window.findChild<QLineEdit*>(field)->setText(QString::fromStdString(text));
    }
}

TEST_F(DialogOnXvfb, TheFirstSaveShowsTheDialogAndThePasswordTypedCompletesIt) {
    int dialogs = 0;
    const Observations seen = runWithDialogsAnswered(
        [](QMainWindow& window, Observations& seen) {
            fill(window);
            window.findChild<QPushButton*>("saveButton")->click();
            seen["user-after-save"] = text(window, "userName");
        },
        {"type --delay 20 '" + kAdministrator.password + "'", "key Return"}, dialogs);

    ASSERT_EQ(seen.count("failure"), 0u) << seen.at("failure");
    EXPECT_EQ(dialogs, 1) << "one dialog for the whole save";
    EXPECT_EQ(ownership(kUsersPlist), "0:80 640");
    EXPECT_EQ(ownership(kChapSecrets), "0:0 600");
    EXPECT_EQ(ownership(kConfig), "0:80 640");
    EXPECT_EQ(foundation::contentsOfFile(kChapSecrets), "vpnuser * s3cret *");
    EXPECT_EQ(seen.at("user-after-save"), "vpnuser");
}

TEST_F(DialogOnXvfb, ACancelledStartLeavesTheServerStoppedAndTheFormAsTyped) {
    int dialogs = 0;
    const Observations seen = runWithDialogsAnswered(
        [](QMainWindow& window, Observations& seen) {
            fill(window, {{"userName", "typed user"},
                          {"passWord", "typed password"},
                          {"sharedSecret", "typed secret"}});
            window.findChild<QPushButton*>("onSwitch")->click();
            seen["status"] = window.findChild<QLabel*>("statusText")->text().toStdString();
            seen["user"] = text(window, "userName");
            seen["password"] = text(window, "passWord");
            seen["secret"] = text(window, "sharedSecret");
        },
        {"key Escape"}, dialogs);

    ASSERT_EQ(seen.count("failure"), 0u) << seen.at("failure");
    EXPECT_EQ(seen.at("status"), "Stopped");
    EXPECT_EQ(seen.at("user"), "typed user");
    EXPECT_EQ(seen.at("password"), "typed password");
    EXPECT_EQ(seen.at("secret"), "typed secret");
    // The cancel ended the start: no later line asked again, and none ran.
    EXPECT_EQ(dialogs, 1);
    EXPECT_THAT(foundation::contentsOfFile(kChapSecrets).value_or(""),
                ::testing::Not(::testing::HasSubstr("typed user")));
    EXPECT_FALSE(std::filesystem::exists(kConfig));
    EXPECT_FALSE(std::filesystem::exists("/Library/StartupItems/VPN"));
}

// What assistive technology reads of a widget.
std::string accessibleText(QWidget& widget, QAccessible::Text text) {
    return QAccessible::queryAccessibleInterface(&widget)->text(text).toStdString();
}

// A screen reader presses the switch while Save's dialog is up: the window takes no second action,
// so no second dialog shows and nothing starts. The dialog is told to the test's process, which
// cancels it, only once the press has reached the switch.
TEST_F(DialogOnXvfb, TheSwitchPressedByAScreenReaderWhileTheDialogIsUpDoesNothing) {
    int dialogs = 0;
    const Observations seen = runWithDialogsAnswered(
        [](QMainWindow& window, Observations& seen) {
            fill(window);
            window.findChild<QPushButton*>("saveButton")->click();
            seen["saved"] = "yes";
        },
        {"key Escape"}, dialogs,
        [](QWidget& dialog, const std::function<void()>& tell, Observations& seen) {
            // A second dialog is told at once, to be counted and cancelled.
            if (seen.count("name") != 0) return tell();
            QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(&dialog);
            seen["role"] = shown->role() == QAccessible::Dialog ? "dialog" : "other";
            seen["name"] = accessibleText(dialog, QAccessible::Name);
            seen["description"] = accessibleText(dialog, QAccessible::Description);
            seen["icon"] = accessibleText(*dialog.findChild<QLabel*>("icon"), QAccessible::Name);
            auto* onSwitch = shownMainWindowSwitch();
            // The press arrives as a click a moment later, as assistive technology's press does.
            QObject::connect(onSwitch, &QPushButton::clicked, onSwitch, tell,
                             Qt::SingleShotConnection);
            QAccessible::queryAccessibleInterface(onSwitch)->actionInterface()->doAction(
                QAccessibleActionInterface::pressAction());
        });

    ASSERT_EQ(seen.count("failure"), 0u) << seen.at("failure");
    EXPECT_EQ(dialogs, 1) << "the switch's press opened a dialog of its own";
    EXPECT_FALSE(std::filesystem::exists("/Library/StartupItems/VPN"));
    EXPECT_FALSE(std::filesystem::exists(kConfig));
    EXPECT_NE(testsupport::runCommand("pgrep -x vpnd >/dev/null").exitStatus, 0);
    EXPECT_EQ(seen.at("role"), "dialog");
    EXPECT_EQ(seen.at("name"), "VPN Quillon wants to make changes.");
    EXPECT_EQ(seen.at("description"), "Enter an administrator's name and password to allow this.");
    EXPECT_FALSE(seen.at("icon").empty());
}

}  // namespace
}  // namespace authtest
