#include "app/toolkit/qt/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <iostream>

namespace toolkit {

namespace {

constexpr char kShow[] = "show\n";
constexpr char kShown[] = "shown\n";
// Bounds for a running instance that does not answer: a hung one must not hang the new launch.
constexpr int kConnectMilliseconds = 2000;
constexpr int kAnswerMilliseconds = 10000;

// Only the same user's processes are told or obeyed: the socket's folder may be a shared one.
bool peerIsThisUser(const QLocalSocket& socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer,
                        &size) == 0 &&
           peer.uid == ::getuid();
}

// Held while a launch looks for the running instance and takes over the socket. The kernel lets
// go of it when the process ends, however it ends, so a killed launch leaves no stale lock; and
// unlike a lock file with the holder's pid in it, it costs no write to the disk.
class LaunchLock {
  public:
    explicit LaunchLock(const QString& path)
        : descriptor_(::open(QFile::encodeName(path).constData(),
                             O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)) {}
    ~LaunchLock() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    LaunchLock(const LaunchLock&) = delete;
    LaunchLock& operator=(const LaunchLock&) = delete;

    // Waits for a launch that holds it; that one's waits are bounded.
    bool take() { return descriptor_ >= 0 && ::flock(descriptor_, LOCK_EX) == 0; }

  private:
    int descriptor_;
};

void warn(const QString& what) { std::cerr << "VPN Quillon: " << what.toStdString() << '\n'; }

}  // namespace

SingleInstance::SingleInstance(QString folder)
    : folder_(std::move(folder)), baseName_("vpn-quillon-" + QString::number(::getuid())) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_.nextPendingConnection()) serve(peer);
    });
}

QString SingleInstance::defaultFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

bool SingleInstance::claim() {
    // Two launches at once must not both find no instance and both serve the socket.
    const QString lockPath = folder_ + "/" + baseName_ + ".lock";
    LaunchLock lock(lockPath);
    if (!lock.take()) {
        warn("cannot take the lock " + lockPath + "; running without a handover socket");
        return true;
    }
    if (handOver()) return false;
    // What is left is no instance, or the socket of one that was killed.
    QLocalServer::removeServer(socketPath());
    if (!server_.listen(socketPath())) {
        warn("cannot serve " + socketPath() + " (" + server_.errorString() +
             "); a later launch will not bring this window back");
    }
    return true;
}

bool SingleInstance::handOver() {
    QLocalSocket running;
    running.connectToServer(socketPath());
    if (!running.waitForConnected(kConnectMilliseconds)) return false;
    if (!peerIsThisUser(running)) {
        warn(socketPath() + " belongs to another user");
        return false;
    }
    running.write(kShow);
    if (!running.waitForBytesWritten(kAnswerMilliseconds)) return false;
    while (running.bytesAvailable() < static_cast<qint64>(sizeof kShown - 1)) {
        if (!running.waitForReadyRead(kAnswerMilliseconds)) return false;
    }
    return running.readLine() == kShown;
}

void SingleInstance::serve(QLocalSocket* peer) {
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    if (!peerIsThisUser(*peer)) {
        peer->abort();
        return;
    }
    const auto answer = [this, peer] {
        if (!peer->canReadLine()) return;
        if (peer->readLine() == kShow) {
            if (handover_) handover_();
            peer->write(kShown);
        }
        peer->disconnectFromServer();
    };
    connect(peer, &QLocalSocket::readyRead, peer, answer);
    answer();  // what came before the connection was taken
}

}  // namespace toolkit
