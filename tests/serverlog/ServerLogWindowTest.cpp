// The server log window on the offscreen platform: the tail of a log larger than what it reads,
// lines and sessions followed as they are written, a log removed and created again, rotated or
// flooded; only the running server's sessions, shown so that no account can forge a line.
#include "app/serverlog/qt/ServerLogWindow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>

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

std::string sessionLine(bool up, const std::string& interface, const std::string& account,
                        const std::string& time = "10:00:00") {
    return "2026-12-18 " + time + " vpnd[42]: session " + (up ? "up" : "down") +
           ": interface=" + interface + " service=L2TP client=192.0.2.10 address=10.0.0.20 " +
           "account=\"" + account + "\"\n";
}

std::string markLine(const std::string& mark) {
    return "2026-12-18 11:00:00 vpnd[43]: " + mark + "\n";
}

std::string filler(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "2026-12-18 10:00:01 vpnd[42]: filler " + std::to_string(i) + "\n";
    }
    return text;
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

    void open() {
        window = new ServerLogWindow(mainWindow, path, [this] { return daemonRunning; });
    }

    testsupport::TemporaryFolder folder;
    bool daemonRunning = true;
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

// Each line on a line of its own, an empty one too; a control byte or a turned text shows
// escaped.
TEST_F(LogWindow, ShowsEveryLineAsItsOwnLine) {
    append(path, "\nsecond\n\nfourth \x1b[2J\u202Eend\n");
    open();
    EXPECT_EQ(shownLog(), "\nsecond\n\nfourth \\033[2J\\342\\200\\256end");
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

// vpnd marks its start and its stop (after a "session down" for each live session when it can):
// a kill -9 leaves no downs, and the next start's mark still ends every session of the old run.
TEST_F(LogWindow, ListsOnlyTheSessionsOfTheRunningServer) {
    append(path, markLine("server starting") + sessionLine(true, "ppp0", "alice") +
                     sessionLine(true, "ppp1", "bob"));
    open();
    window->show();
    ASSERT_EQ(accounts(), (std::vector<std::string>{"alice", "bob"}));

    append(path, markLine("server starting"));
    EXPECT_TRUE(eventually([&] { return accounts().empty(); }));
    append(path, sessionLine(true, "ppp0", "carol", "11:00:01"));
    EXPECT_TRUE(eventually([&] { return accounts() == std::vector<std::string>{"carol"}; }));

    append(path, markLine("server stopped"));
    EXPECT_TRUE(eventually([&] { return accounts().empty(); }));
}

// The mark lies before the tail: the older part read back stops at it.
TEST_F(LogWindow, AStartLongBeforeTheTailEndsTheSessionsBeforeIt) {
    append(path, sessionLine(true, "ppp0", "ghost") + markLine("server starting") +
                     sessionLine(true, "ppp1", "early bird") + filler(20000));
    open();
    window->show();

    EXPECT_TRUE(eventually([&] { return accounts() == std::vector<std::string>{"early bird"}; }));
    QTest::qWait(200);
    EXPECT_EQ(accounts(), std::vector<std::string>{"early bird"});
}

TEST_F(LogWindow, ListsNoOneWhileTheStatusSaysTheDaemonIsNotRunning) {
    append(path,
           sessionLine(true, "ppp1", "old") + filler(20000) + sessionLine(true, "ppp0", "alice"));
    daemonRunning = false;
    open();
    window->show();
    QTest::qWait(300);
    EXPECT_TRUE(accounts().empty());

    daemonRunning = true;
    append(path, sessionLine(true, "ppp2", "bob"));
    EXPECT_TRUE(eventually([&] { return accounts() == std::vector<std::string>{"bob"}; }));
    daemonRunning = false;
    EXPECT_TRUE(eventually([&] { return accounts().empty(); }));
}

// vpnd renames a full log to vpnd.log.1 and starts a new one: the sessions go on across it, and a
// window opened afterwards finds them in the previous file.
TEST_F(LogWindow, KeepsItsSessionsAcrossARotation) {
    append(path, sessionLine(true, "ppp0", "alice") + sessionLine(true, "ppp1", "bob"));
    open();
    window->show();
    ASSERT_EQ(accounts(), (std::vector<std::string>{"alice", "bob"}));

    std::filesystem::rename(path, path + ".1");
    append(path, sessionLine(false, "ppp1", "bob") + sessionLine(true, "ppp2", "carol") +
                     "after the rotation\n");
    EXPECT_TRUE(
        eventually([&] { return shownLog().find("after the rotation") != std::string::npos; }));
    EXPECT_EQ(accounts(), (std::vector<std::string>{"alice", "carol"}));
    EXPECT_THAT(shownLog(), HasSubstr("account=\"bob\""));

    delete window;
    open();
    window->show();
    EXPECT_TRUE(eventually([&] {
        return accounts() == std::vector<std::string>{"alice", "carol"};
    }));
}

// Far more written at once than a look reads: the window jumps to the tail, says so, and still
// counts the sessions of what it passed over.
TEST_F(LogWindow, JumpsToTheTailOfAFloodAndKeepsItsSessions) {
    append(path, "quiet\n");
    open();
    window->show();
    append(path, sessionLine(true, "ppp0", "alice") + filler(40000) +
                     sessionLine(true, "ppp1", "bob", "10:00:02") + filler(10) +
                     "the newest line\n");

    EXPECT_TRUE(
        eventually([&] { return shownLog().find("the newest line") != std::string::npos; }));
    EXPECT_THAT(shownLog(), HasSubstr("passed over"));
    EXPECT_THAT(shownLog(), Not(HasSubstr("filler 100\n")));
    EXPECT_TRUE(eventually([&] { return accounts() == std::vector<std::string>{"alice", "bob"}; }));
}

// The window reads the last 64 KiB of a log, from the first line that begins inside them.
struct TailCase {
    const char* name;
    int lineLength;  // with its line feed
    int count;
};

void PrintTo(const TailCase& tail, std::ostream* out) { *out << tail.name; }

class LogTail : public LogWindow, public testing::WithParamInterface<TailCase> {};

TEST_P(LogTail, StartsAtTheFirstLineThatBeginsInsideTheLast64KiB) {
    const int length = GetParam().lineLength;
    const int count = GetParam().count;
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::string number = std::to_string(i);
        text +=
            number + std::string(static_cast<std::size_t>(length) - 1 - number.size(), '.') + "\n";
    }
    append(path, text);
    const int tailStart = count * length - 64 * 1024;
    const int first = (tailStart + length - 1) / length;  // the first line beginning at or after it

    open();
    const std::string log = shownLog();
    const std::string firstShown = log.substr(0, log.find('\n'));

    EXPECT_EQ(firstShown.substr(0, firstShown.find('.')), std::to_string(first));
    EXPECT_EQ(log.substr(log.rfind('\n') + 1, std::to_string(count - 1).size()),
              std::to_string(count - 1));
}

INSTANTIATE_TEST_SUITE_P(ServerLogWindow, LogTail,
                         testing::Values(
                             // 64 KiB ends exactly at a line's start: that line is the first.
                             TailCase{"aligned", 64, 2000},
                             // 64 KiB ends inside a line: the next one is the first.
                             TailCase{"inside_a_line", 100, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogWindow, ShowsTheNewest10000Lines) {
    std::string text;
    for (int i = 0; i < 11000; ++i) text += std::to_string(10000 + i) + "\n";
    append(path, text);  // 66,000 bytes: the tail holds 10,922 lines

    open();

    auto& log = named<QPlainTextEdit>("Server log");
    EXPECT_EQ(log.document()->blockCount(), 10000);
    EXPECT_EQ(log.document()->firstBlock().text(), "11000");
    EXPECT_EQ(log.document()->lastBlock().text(), "20999");
}

// Account names as the log writes them (control bytes in octal): what the session list shows, in
// one row, with nothing that breaks, hides or turns a line.
struct HostileAccountCase {
    const char* name;
    std::string inLog;
    std::string shown;
};

void PrintTo(const HostileAccountCase& account, std::ostream* out) { *out << account.name; }

class HostileAccount : public LogWindow, public testing::WithParamInterface<HostileAccountCase> {};

TEST_P(HostileAccount, ShowsInOneRowWithoutAForgedLine) {
    append(path, sessionLine(true, "ppp0", GetParam().inLog));
    open();
    window->show();

    auto& list = named<QTableWidget>("Sessions on now");
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.item(0, 0)->text().toStdString(), GetParam().shown);
    EXPECT_EQ(list.item(0, 0)->toolTip().toStdString(), GetParam().shown);
    EXPECT_EQ(list.item(0, 1)->text(), "L2TP");
    EXPECT_EQ(list.item(0, 2)->text(), "192.0.2.10");
    EXPECT_EQ(list.item(0, 3)->text(), "10.0.0.20");
    EXPECT_EQ(list.item(0, 4)->text(), "2026-12-18 10:00:00");
    for (int column = 0; column < list.columnCount(); ++column) {
        const QString cell = list.item(0, column)->text();
        for (const QChar breaking : {QChar('\n'), QChar('\r'), QChar(0x85), QChar(0x2028),
                                     QChar(0x2029), QChar(0x202E), QChar(0x2067)}) {
            EXPECT_FALSE(cell.contains(breaking)) << column;
        }
    }
}

const std::string kForged =
    "2026-12-18 10:00:00 vpnd[42]: session up: interface=ppp9 service=PPTP client=198.51.100.1 "
    "address=10.0.0.99 account=";

INSTANTIATE_TEST_SUITE_P(
    ServerLogWindow, HostileAccount,
    testing::Values(
        HostileAccountCase{"line_feed_and_a_forged_line", "x\\012" + kForged + "\\\"mallory\\\"",
                           "x\\012" + kForged + "\"mallory\""},
        HostileAccountCase{"carriage_return", "a\\015b", "a\\015b"},
        HostileAccountCase{"escape_sequence", "\\033[2Jhidden", "\\033[2Jhidden"},
        HostileAccountCase{"right_to_left_override", "\u202Egpj.exe", "\\342\\200\\256gpj.exe"},
        HostileAccountCase{"isolate", "\u2067x\u2069", "\\342\\201\\247x\\342\\201\\251"},
        HostileAccountCase{"line_separator", "a\u2028" + kForged, "a\\342\\200\\250" + kForged},
        HostileAccountCase{"next_line", "a\u0085b", "a\\302\\205b"},
        HostileAccountCase{"quoted_fields", "a\\\" service=PPTP", "a\" service=PPTP"},
        HostileAccountCase{"markup", "<b>bold</b> &amp;", "<b>bold</b> &amp;"},
        HostileAccountCase{"other_scripts", "Ünï 名前", "Ünï 名前"}),
    [](const auto& info) { return std::string(info.param.name); });

// A long account name neither pushes the other columns out of view nor loses its text.
TEST_F(LogWindow, ColumnsFitWithinAMaximumWithTheFullTextInATooltip) {
    const std::string longName(300, 'W');
    append(path, sessionLine(true, "ppp0", longName));
    open();
    window->show();
    auto& list = named<QTableWidget>("Sessions on now");
    ASSERT_EQ(list.rowCount(), 1);

    QHeaderView* header = list.horizontalHeader();
    EXPECT_LT(header->sectionSize(0), list.viewport()->width() / 2);
    EXPECT_LE(header->sectionViewportPosition(4) + list.fontMetrics().horizontalAdvance("2026"),
              list.viewport()->width());
    EXPECT_EQ(list.item(0, 0)->toolTip().toStdString(), longName);
    EXPECT_TRUE(header->isVisible());
}

TEST_F(LogWindow, TheSessionListAndTheLogShareTheWindowsHeight) {
    open();
    window->resize(820, 1000);
    window->show();
    auto& list = named<QTableWidget>("Sessions on now");
    auto& log = named<QPlainTextEdit>("Server log");
    EXPECT_GT(list.height(), 1000 / 5);
    EXPECT_GT(log.height(), list.height());
}

TEST_F(LogWindow, RowsFollowTheTimeOrderTheUserChose) {
    append(path, sessionLine(true, "ppp0", "noon", "12:00:00") +
                     sessionLine(true, "ppp1", "morning", "09:00:00"));
    open();
    window->show();
    EXPECT_EQ(accounts(), (std::vector<std::string>{"morning", "noon"}));

    named<QTableWidget>("Sessions on now").sortByColumn(4, Qt::DescendingOrder);
    append(path, sessionLine(true, "ppp2", "night", "23:00:00"));
    EXPECT_TRUE(eventually([&] {
        return accounts() == std::vector<std::string>{"night", "noon", "morning"};
    }));
}

}  // namespace
}  // namespace serverlog
