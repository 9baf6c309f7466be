#include "app/toolkit/qt/SingleInstance.h"

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <QDir>
#include <QLocalSocket>
#include <QLockFile>

#include <iostream>

namespace toolkit {

namespace {

constexpr char kShow[] = "show\n";
constexpr char kShown[] = "shown\n";
// Bounds for a running instance that does not answer: a hung one must not hang the new launch.
constexpr int kConnectMilliseconds = 2000;
constexpr int kAnswerMilliseconds = 10000;
constexpr int kLockMilliseconds = 10000;

// Only the same user's processes are told or obeyed: the socket's folder may be a shared one.
bool peerIsThisUser(const QLocalSocket& socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer,
                        &size) == 0 &&
           peer.uid == ::getuid();
}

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
    QLockFile lock(folder_ + "/" + baseName_ + ".lock");
    if (!lock.tryLock(kLockMilliseconds)) {
        warn("cannot take the lock " + lock.fileName() + "; running without a handover socket");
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
