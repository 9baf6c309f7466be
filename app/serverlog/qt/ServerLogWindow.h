// Window ▸ Server Log: vpnd's log followed live, read with the user's rights, with the sessions
// of the running server above it.
#pragma once

#include <QFileSystemWatcher>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "app/controller/ServerFiles.h"
#include "app/serverlog/LogFollower.h"
#include "app/serverlog/SessionTable.h"

class QLabel;
class QPlainTextEdit;
class QTableWidget;

namespace serverlog {

class ServerLogWindow final : public QWidget {
  public:
    // A window of its own, owned by `window` and closed with it. `daemonRunning` tells what the
    // application's status shows: while it says the daemon is not running, no one is on.
    explicit ServerLogWindow(
        QWidget& window, const std::string& logPath = kDaemonLogFile,
        std::function<bool()> daemonRunning = [] { return true; });

    // Looks at the log now; the watcher and the timer call it too.
    void follow();

  private:
    void buildSessionList();
    void countSessions(const std::vector<LogLine>& lines);
    void showLines(const std::vector<LogLine>& lines, bool fromStart, std::uint64_t skipped);
    void showState(const LogFollower::Update& update);
    void readOlderChunk();
    void showSessions();
    void watch();

    LogFollower follower_;
    std::function<bool()> daemonRunning_;
    SessionTable sessions_;
    std::vector<Session> shown_;  // what the session list shows
    QFileSystemWatcher watcher_;
    std::uint64_t watchedFile_ = 0;  // the follower's file the watch on the path was set for
    QTimer changed_;  // gathers the watcher's news of a log being written to in a burst
    QTimer poll_;
    QTimer older_;          // reads the log's older part for sessions, a chunk a turn
    bool painted_ = false;  // the window has shown its first frame

    QLabel* state_ = nullptr;
    QTableWidget* sessionList_ = nullptr;
    QLabel* noSessions_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
};

}  // namespace serverlog
