#include "app/serverlog/qt/ServerLogWindow.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <utility>

#include "app/serverlog/ShownText.h"
#include "app/toolkit/qt/FirstPaint.h"

namespace serverlog {

namespace {

// The log window shows this many of the newest lines; older ones scroll out.
constexpr int kShownLines = 10000;
// Of a longer line the window shows this many bytes, so that what it holds stays bounded.
constexpr std::size_t kShownLineBytes = 2048;
// How much of the log's older part is read for sessions at each turn of the event loop.
constexpr std::size_t kOlderChunk = 256 * 1024;
// The watcher tells of a change at once; the poll catches what it cannot see.
constexpr int kPollMilliseconds = 500;
// A log written to in a burst is read at most this often.
constexpr int kChangedMilliseconds = 100;
// No column of the session list grows wider than this many average characters.
constexpr int kWidestColumnCharacters = 28;
constexpr int kSinceColumn = 4;

QString qt(const std::string& text) { return QString::fromStdString(text); }

QString shown(std::string_view text) { return qt(shownText(text)); }

}  // namespace

ServerLogWindow::ServerLogWindow(QWidget& window, const std::string& logPath,
                                 std::function<bool()> daemonRunning)
    : QWidget(&window, Qt::Window), follower_(logPath), daemonRunning_(std::move(daemonRunning)) {
    setObjectName("serverLogWindow");
    setWindowTitle("Server Log");
    setAccessibleName("Server Log");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter);

    auto* sessionsPane = new QWidget(splitter);
    auto* sessionsLayout = new QVBoxLayout(sessionsPane);
    sessionsLayout->setContentsMargins(0, 0, 0, 4);
    sessionsLayout->setSpacing(6);
    auto* heading = new QLabel("Connected now", sessionsPane);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    sessionsLayout->addWidget(heading);
    buildSessionList();
    sessionsLayout->addWidget(sessionList_, 1);
    noSessions_ = new QLabel("No one is connected.", sessionsPane);
    noSessions_->setForegroundRole(QPalette::PlaceholderText);
    sessionsLayout->addWidget(noSessions_);

    auto* logPane = new QWidget(splitter);
    auto* logLayout = new QVBoxLayout(logPane);
    logLayout->setContentsMargins(0, 4, 0, 0);
    logLayout->setSpacing(6);
    state_ = new QLabel(logPane);
    state_->setTextFormat(Qt::PlainText);
    state_->setWordWrap(true);
    state_->setAccessibleName("Log state");
    logLayout->addWidget(state_);
    log_ = new QPlainTextEdit(logPane);
    log_->setReadOnly(true);
    log_->setAccessibleName("Server log");
    log_->setMaximumBlockCount(kShownLines);
    log_->setLineWrapMode(QPlainTextEdit::NoWrap);
    log_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    logLayout->addWidget(log_, 1);

    splitter->addWidget(sessionsPane);
    splitter->addWidget(logPane);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);

    resize(820, 560);

    changed_.setSingleShot(true);
    changed_.setInterval(kChangedMilliseconds);
    QObject::connect(&changed_, &QTimer::timeout, this, [this] { follow(); });
    const auto soon = [this] {
        if (!changed_.isActive()) changed_.start();
    };
    QObject::connect(&watcher_, &QFileSystemWatcher::fileChanged, this, soon);
    QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, soon);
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

void ServerLogWindow::buildSessionList() {
    sessionList_ = new QTableWidget(0, 5, this);
    sessionList_->setAccessibleName("Sessions on now");
    sessionList_->setHorizontalHeaderLabels(
        {"Account", "Service", "Client address", "Given address", "Since"});
    sessionList_->verticalHeader()->hide();
    QHeaderView* header = sessionList_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setMaximumSectionSize(sessionList_->fontMetrics().averageCharWidth() *
                                  kWidestColumnCharacters);
    header->setStretchLastSection(true);
    header->setSortIndicator(kSinceColumn, Qt::AscendingOrder);
    sessionList_->setSortingEnabled(true);
    sessionList_->setWordWrap(false);
    sessionList_->setTextElideMode(Qt::ElideMiddle);
    sessionList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sessionList_->setSelectionBehavior(QAbstractItemView::SelectRows);
}

void ServerLogWindow::follow() {
    const LogFollower::Update update = follower_.poll();
    if (update.restarted || update.state != LogFollower::State::Open) {
        sessions_.clear();
        older_.stop();
    }
    if (update.restarted) log_->clear();
    if (painted_ && (update.restarted || update.skippedBytes > 0)) older_.start(0);
    countSessions(update.lines);
    if (!daemonRunning_()) {
        sessions_.endSessionsBefore(follower_.end());
        follower_.dropOlderThan(follower_.end());
    }
    showLines(update.lines, update.restarted, update.skippedBytes);
    showState(update);
    showSessions();
    watch();
}

void ServerLogWindow::countSessions(const std::vector<LogLine>& lines) {
    for (const LogLine& line : lines) {
        if (const auto event = parseSessionLine(line.text)) {
            sessions_.apply(line.position, *event);
        } else if (isServerMark(line.text)) {
            sessions_.endSessionsBefore(line.position);
            follower_.dropOlderThan(line.position);
        }
    }
}

void ServerLogWindow::showLines(const std::vector<LogLine>& lines, bool fromStart,
                                std::uint64_t skipped) {
    if (lines.empty() && skipped == 0) return;
    QScrollBar* scroll = log_->verticalScrollBar();
    const bool atEnd = fromStart || scroll->value() == scroll->maximum();
    // Only the lines that stay in view are laid out.
    const std::size_t firstShown = lines.size() > kShownLines ? lines.size() - kShownLines : 0;
    std::string text;
    bool first = true;  // a line of its own, even when the line before it was empty
    const auto add = [&](const std::string& line) {
        if (!std::exchange(first, false)) text += '\n';
        text += line;
    };
    if (skipped > 0) {
        add("[" + std::to_string(skipped) +
            " bytes of the log were passed over to keep up; the sessions in them still count]");
    }
    for (std::size_t i = firstShown; i < lines.size(); ++i) {
        const std::string& line = lines[i].text;
        add(line.size() > kShownLineBytes
                ? shownText(std::string_view(line).substr(0, kShownLineBytes)) + " […]"
                : shownText(line));
    }
    log_->appendPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    if (atEnd) {
        scroll->setValue(scroll->maximum());
        // The lines begin at the left: the time stamps stay in view.
        log_->horizontalScrollBar()->setValue(0);
    }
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
    countSessions(*lines);
    showSessions();
}

void ServerLogWindow::showSessions() {
    const std::vector<Session> sessions = sessions_.current();
    if (sessions == shown_) return;
    shown_ = sessions;
    // Filled unsorted, then sorted once by the column the user chose.
    sessionList_->setSortingEnabled(false);
    sessionList_->setRowCount(static_cast<int>(sessions.size()));
    for (int row = 0; row < static_cast<int>(sessions.size()); ++row) {
        const Session& session = sessions[static_cast<std::size_t>(row)];
        const std::string* columns[] = {&session.account, &session.service, &session.client,
                                        &session.address, &session.since};
        for (int column = 0; column < 5; ++column) {
            auto* item = new QTableWidgetItem(shown(*columns[column]));
            item->setToolTip(item->text());
            sessionList_->setItem(row, column, item);
        }
    }
    sessionList_->setSortingEnabled(true);
    noSessions_->setVisible(sessions.empty());
}

// A watch on the file ends when the file is removed; the folder's watch sees it come back.
void ServerLogWindow::watch() {
    const QString path = qt(follower_.path());
    const QString folder = QFileInfo(path).absolutePath();
    if (!watcher_.directories().contains(folder) && QFileInfo::exists(folder)) {
        watcher_.addPath(folder);
    }
    // A watch follows the file it was set on, which a rotation renames: the new file needs one.
    if (follower_.end().file != watchedFile_ && watcher_.files().contains(path)) {
        watcher_.removePath(path);
    }
    watchedFile_ = follower_.end().file;
    if (!watcher_.files().contains(path) && QFileInfo::exists(path)) watcher_.addPath(path);
}

}  // namespace serverlog
