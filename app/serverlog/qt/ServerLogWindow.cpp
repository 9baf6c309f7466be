#include "app/serverlog/qt/ServerLogWindow.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>

#include "app/toolkit/qt/FirstPaint.h"

namespace serverlog {

namespace {

// The log window shows this many of the newest lines; older ones scroll out.
constexpr int kShownLines = 10000;
// How much of the log's older part is read for sessions at each turn of the event loop.
constexpr std::size_t kOlderChunk = 1024 * 1024;
// The watcher tells of a change at once; the poll catches what it cannot see.
constexpr int kPollMilliseconds = 500;

QString qt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ServerLogWindow::ServerLogWindow(QWidget& window, const std::string& logPath)
    : QWidget(&window, Qt::Window), follower_(logPath) {
    setObjectName("serverLogWindow");
    setWindowTitle("Server Log");
    setAccessibleName("Server Log");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);

    auto* heading = new QLabel("Connected now", this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);

    sessionList_ = new QTableWidget(0, 5, this);
    sessionList_->setAccessibleName("Sessions on now");
    sessionList_->setHorizontalHeaderLabels(
        {"Account", "Service", "Client address", "Given address", "Since"});
    sessionList_->verticalHeader()->hide();
    sessionList_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    sessionList_->horizontalHeader()->setStretchLastSection(true);
    sessionList_->setWordWrap(false);
    sessionList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sessionList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    sessionList_->setMaximumHeight(sessionList_->fontMetrics().lineSpacing() * 8);
    layout->addWidget(sessionList_);
    noSessions_ = new QLabel("No one is connected.", this);
    noSessions_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(noSessions_);

    state_ = new QLabel(this);
    state_->setTextFormat(Qt::PlainText);
    state_->setWordWrap(true);
    state_->setAccessibleName("Log state");
    layout->addWidget(state_);

    log_ = new QPlainTextEdit(this);
    log_->setReadOnly(true);
    log_->setAccessibleName("Server log");
    log_->setMaximumBlockCount(kShownLines);
    log_->setLineWrapMode(QPlainTextEdit::NoWrap);
    log_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(log_, 1);

    resize(820, 560);

    QObject::connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { follow(); });
    QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { follow(); });
    QObject::connect(&poll_, &QTimer::timeout, this, [this] { follow(); });
    poll_.start(kPollMilliseconds);
    QObject::connect(&older_, &QTimer::timeout, this, [this] { readOlderChunk(); });
    // The older part is read only once the tail shows, so that it never delays the window.
    toolkit::afterFirstPaint(*this, [this] {
        painted_ = true;
        older_.start(0);
    });

    follow();
}

void ServerLogWindow::follow() {
    const LogFollower::Update update = follower_.poll();
    if (update.restarted || update.state != LogFollower::State::Open) {
        sessions_.clear();
        older_.stop();
    }
    if (update.restarted) {
        log_->clear();
        if (painted_) older_.start(0);
    }
    showLines(update.lines, update.restarted);
    showState(update);
    showSessions();
    watch();
}

void ServerLogWindow::showLines(const std::vector<std::string>& lines, bool fromStart) {
    if (lines.empty()) return;
    QScrollBar* scroll = log_->verticalScrollBar();
    const bool atEnd = fromStart || scroll->value() == scroll->maximum();
    std::string text;
    for (const std::string& line : lines) {
        if (const auto event = parseSessionLine(line)) sessions_.applyNewer(*event);
        if (!text.empty()) text += '\n';
        text += line;
    }
    log_->appendPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    if (atEnd) scroll->setValue(scroll->maximum());
}

void ServerLogWindow::showState(const LogFollower::Update& update) {
    const QString path = qt(follower_.path());
    switch (update.state) {
        case LogFollower::State::Open:
            state_->setText("Following “" + path + "”.");
            break;
        case LogFollower::State::Missing:
            state_->setText("“" + path +
                            "” does not exist: the server is not running. The log shows here "
                            "again when the server starts.");
            break;
        case LogFollower::State::Unreadable:
            state_->setText("Cannot read “" + path + "”: " +
                            (update.error == EINVAL
                                 ? QString("it is not a regular file")
                                 : QString::fromLocal8Bit(std::strerror(update.error))) +
                            ".");
            break;
    }
}

void ServerLogWindow::readOlderChunk() {
    const auto lines = follower_.olderLines(kOlderChunk);
    if (!lines) {
        older_.stop();
        return;
    }
    for (auto line = lines->rbegin(); line != lines->rend(); ++line) {
        if (const auto event = parseSessionLine(*line)) sessions_.applyOlder(*event);
    }
    showSessions();
}

void ServerLogWindow::showSessions() {
    const std::vector<Session> sessions = sessions_.current();
    if (sessions == shown_) return;
    shown_ = sessions;
    sessionList_->setRowCount(static_cast<int>(sessions.size()));
    for (int row = 0; row < static_cast<int>(sessions.size()); ++row) {
        const Session& session = sessions[static_cast<std::size_t>(row)];
        const std::string* columns[] = {&session.account, &session.service, &session.client,
                                        &session.address, &session.since};
        for (int column = 0; column < 5; ++column) {
            sessionList_->setItem(row, column, new QTableWidgetItem(qt(*columns[column])));
        }
    }
    noSessions_->setVisible(sessions.empty());
}

// A watch on the file ends when the file is removed; the folder's watch sees it come back.
void ServerLogWindow::watch() {
    const QString path = qt(follower_.path());
    const QString folder = QFileInfo(path).absolutePath();
    if (!watcher_.directories().contains(folder) && QFileInfo::exists(folder)) {
        watcher_.addPath(folder);
    }
    if (!watcher_.files().contains(path) && QFileInfo::exists(path)) watcher_.addPath(path);
}

}  // namespace serverlog
