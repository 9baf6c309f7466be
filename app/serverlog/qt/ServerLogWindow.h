// Window ▸ Server Log: vpnd's log followed live, read with the user's rights, with the sessions
// that are on now above it.
#pragma once

#include <QFileSystemWatcher>
#include <QTimer>
#include <QWidget>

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
    // A window of its own, owned by `window` and closed with it.
    explicit ServerLogWindow(QWidget& window, const std::string& logPath = kDaemonLogFile);

    // Looks at the log now; the watcher and the timer call it too.
    void follow();

  private:
    void showLines(const std::vector<std::string>& lines, bool fromStart);
    void showState(const LogFollower::Update& update);
    void readOlderChunk();
    void showSessions();
    void watch();

    LogFollower follower_;
    SessionTable sessions_;
    std::vector<Session> shown_;  // what the session list shows
    QFileSystemWatcher watcher_;
    QTimer poll_;
    QTimer older_;          // reads the log's older part for sessions, a chunk a turn
    bool painted_ = false;  // the window has shown its first frame

    QLabel* state_ = nullptr;
    QTableWidget* sessionList_ = nullptr;
    QLabel* noSessions_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
};

}  // namespace serverlog
