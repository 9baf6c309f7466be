// The server log window on the offscreen platform: the tail of a log larger than what it reads,
// lines and sessions followed as they are written, and a log removed and created again.
#include "app/serverlog/qt/ServerLogWindow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "tests/support/AccessibleControl.h"
#include "tests/support/TemporaryFolder.h"

namespace serverlog {
namespace {

using testing::HasSubstr;
using testing::Not;

// The window follows the log on the event loop; a check that never comes true fails after this
// long, which bounds a broken test and measures nothing.
constexpr int kGiveUpMilliseconds = 20000;

void append(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

std::string sessionLine(bool up, const std::string& interface, const std::string& account) {
    return std::string("2026-12-18 10:00:00 vpnd[42]: session ") + (up ? "up" : "down") +
           ": interface=" + interface + " service=L2TP client=192.0.2.10 address=10.0.0.20 " +
           "account=\"" + account + "\"\n";
}

class LogWindow : public testing::Test {
  protected:
    template <class Widget>
    Widget& named(const char* accessibleName) {
        return testsupport::accessibleControl<Widget>(*window, accessibleName);
    }

    std::string shownLog() {
        return named<QPlainTextEdit>("Server log").toPlainText().toStdString();
    }

    std::vector<std::string> accounts() {
        auto& list = named<QTableWidget>("Sessions on now");
        std::vector<std::string> shown;
        for (int row = 0; row < list.rowCount(); ++row) {
            shown.push_back(list.item(row, 0)->text().toStdString());
        }
        return shown;
    }

    bool eventually(const std::function<bool()>& check) {
        return QTest::qWaitFor(check, kGiveUpMilliseconds);
    }

    void open() { window = new ServerLogWindow(mainWindow, path); }

    testsupport::TemporaryFolder folder;
    const std::string path = folder / "vpnd.log";
    QMainWindow mainWindow;
    ServerLogWindow* window = nullptr;
};

TEST_F(LogWindow, IsAWindowOfItsOwnOwnedByTheMainWindowWithNamedControls) {
    open();
    EXPECT_EQ(window->parentWidget(), &mainWindow);
    EXPECT_TRUE(window->isWindow());
    EXPECT_FALSE(named<QTableWidget>("Sessions on now").accessibleName().isEmpty());
    EXPECT_FALSE(named<QLabel>("Log state").accessibleName().isEmpty());
}

// A session that began long before the tail is still on: the older part is read for it.
TEST_F(LogWindow, ShowsTheTailOfALargeLogAndTheSessionsFromAllOfIt) {
    append(path, sessionLine(true, "ppp0", "early bird"));
    append(path, sessionLine(true, "ppp1", "gone"));
    for (int i = 0; i < 20000; ++i)
        append(path, "2026-12-18 10:00:01 vpnd[42]: filler " + std::to_string(i) + "\n");
    append(path, sessionLine(false, "ppp1", "gone"));
    append(path, "the newest line\n");

    open();
    window->show();

    EXPECT_THAT(shownLog(), HasSubstr("the newest line"));
    EXPECT_THAT(shownLog(), Not(HasSubstr("filler 0\n")));
    EXPECT_TRUE(eventually([&] { return accounts() == std::vector<std::string>{"early bird"}; }));
}

TEST_F(LogWindow, FollowsLinesAndSessionsAsTheyAreWritten) {
    append(path, "2026-12-18 10:00:00 vpnd[42]: serving L2TP\n");
    open();
    window->show();

    append(path, "a fresh line\n");
    EXPECT_TRUE(eventually([&] { return shownLog().find("a fresh line") != std::string::npos; }));

    append(path, sessionLine(true, "ppp0", "alice") + sessionLine(true, "ppp1", "bob"));
    EXPECT_TRUE(eventually([&] { return accounts() == std::vector<std::string>{"alice", "bob"}; }));

    append(path, sessionLine(false, "ppp0", "alice"));
    EXPECT_TRUE(eventually([&] { return accounts() == std::vector<std::string>{"bob"}; }));
}

TEST_F(LogWindow, FollowsALogRemovedAtStopAndCreatedAgainAtStart) {
    append(path, sessionLine(true, "ppp0", "alice") + "first run\n");
    open();
    window->show();
    ASSERT_EQ(accounts(), std::vector<std::string>{"alice"});

    std::filesystem::remove(path);
    EXPECT_TRUE(eventually([&] {
        return named<QLabel>("Log state").text().contains("does not exist") && accounts().empty();
    }));

    append(path, "second run\n");
    EXPECT_TRUE(eventually([&] { return shownLog() == "second run"; }));
    EXPECT_THAT(named<QLabel>("Log state").text().toStdString(), HasSubstr("Following"));
}

}  // namespace
}  // namespace serverlog
