#include "app/toolkit/qt/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

namespace toolkit {

namespace {

constexpr char kShow[] = "show\n";
constexpr char kShown[] = "shown\n";
// Bounds for a running instance that does not answer: a hung one must not hang the new launch.
constexpr int kConnectMilliseconds = 2000;
constexpr int kAnswerMilliseconds = 10000;

// Only the same user's processes are told or obeyed: the socket's folder may be a shared one.
bool peerIsThisUser(int socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::getuid();
}

// A descriptor closed with its owner.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int fd() const { return fd_; }

  private:
    int fd_;
};

// The address of the socket at `path`; false when the path is too long for one.
bool socketAddress(const QString& path, sockaddr_un& address) {
    const QByteArray name = QFile::encodeName(path);
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(name.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    return true;
}

void setTimeout(int socket, int option, int milliseconds) {
    const timeval timeout{.tv_sec = milliseconds / 1000, .tv_usec = milliseconds % 1000 * 1000};
    ::setsockopt(socket, SOL_SOCKET, option, &timeout, sizeof timeout);
}

// Reads up to the first newline, at most `limit` bytes; each read waits as the socket's
// receive timeout allows.
std::string readLine(int socket, std::size_t limit) {
    std::string line;
    char byte = 0;
    while (line.size() < limit && ::recv(socket, &byte, 1, 0) == 1) {
        line += byte;
        if (byte == '\n') break;
    }
    return line;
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

// A folder, not a link to one, of this user's, that no one else may enter or change.
bool isPrivateFolder(const QString& folder) {
    struct stat status {};
    return ::lstat(QFile::encodeName(folder).constData(), &status) == 0 &&
           S_ISDIR(status.st_mode) && status.st_uid == ::getuid() &&
           (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

}  // namespace

SingleInstance::SingleInstance(QString folder)
    : folder_(std::move(folder)), baseName_("vpn-quillon-" + QString::number(::getuid())) {}

// The socket goes with the instance, as its file would otherwise tell of one that has ended.
SingleInstance::~SingleInstance() {
    if (listening_ < 0) return;
    delete accepting_;
    ::close(listening_);
    ::unlink(QFile::encodeName(socketPath()).constData());
}

QString SingleInstance::defaultFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime)) return runtime;
    if (!runtime.isEmpty()) warn(runtime + " (XDG_RUNTIME_DIR) is not this user's alone");
    // Not the temporary folder: any user can make files there first, named like the lock or the
    // socket. A folder in the user's own cache folder cannot be made by another.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    QDir().mkpath(cache);
    const QString folder = cache + "/vpn-quillon";
    ::mkdir(QFile::encodeName(folder).constData(), S_IRWXU);
    return folder;
}

bool SingleInstance::claim() {
    if (!isPrivateFolder(folder_)) {
        warn(folder_ + " is not a folder of this user's alone; running without a handover socket");
        return true;
    }
    // Two launches at once must not both find no instance and both serve the socket.
    const QString lockPath = folder_ + "/" + baseName_ + ".lock";
    LaunchLock lock(lockPath);
    if (!lock.take()) {
        warn("cannot take the lock " + lockPath + "; running without a handover socket");
        return true;
    }
    if (handOver()) return false;
    // What is left is no instance, or the socket of one that was killed.
    ::unlink(QFile::encodeName(socketPath()).constData());
    if (!listen()) {
        warn("cannot serve " + socketPath() + " (" + QString::fromLocal8Bit(std::strerror(errno)) +
             "); a later launch will not bring this window back");
    }
    return true;
}

bool SingleInstance::handOver() {
    sockaddr_un address;
    if (!socketAddress(socketPath(), address)) return false;
    const Descriptor running(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (running.fd() < 0) return false;
    // The send timeout bounds the connection too: an instance that does not accept.
    setTimeout(running.fd(), SO_SNDTIMEO, kConnectMilliseconds);
    setTimeout(running.fd(), SO_RCVTIMEO, kAnswerMilliseconds);
    if (::connect(running.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return false;
    if (!peerIsThisUser(running.fd())) {
        warn(socketPath() + " belongs to another user");
        return false;
    }
    constexpr std::size_t kShowSize = sizeof kShow - 1;
    if (::send(running.fd(), kShow, kShowSize, MSG_NOSIGNAL) != static_cast<ssize_t>(kShowSize))
        return false;
    return readLine(running.fd(), sizeof kShown - 1) == kShown;
}

bool SingleInstance::listen() {
    sockaddr_un address;
    if (!socketAddress(socketPath(), address)) {
        errno = ENAMETOOLONG;
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    // Only its user may connect; a peer is checked all the same (see serve).
    if (::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(address.sun_path);
        errno = error;
        return false;
    }
    listening_ = fd;
    accepting_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(accepting_, &QSocketNotifier::activated, this, [this] { acceptPeers(); });
    return true;
}

void SingleInstance::acceptPeers() {
    int peer = -1;
    while ((peer = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0) {
        serve(peer);
    }
}

// Answers one line, "show", and hangs up. The descriptor is closed once its notifier is gone.
void SingleInstance::serve(int peer) {
    const auto descriptor = std::make_shared<Descriptor>(peer);
    if (!peerIsThisUser(peer)) return;
    auto* reading = new QSocketNotifier(peer, QSocketNotifier::Read, this);
    connect(reading, &QSocketNotifier::activated, this,
            [this, reading, descriptor, line = std::string()]() mutable {
                char buffer[sizeof kShow];
                const ssize_t count = ::recv(descriptor->fd(), buffer, sizeof buffer, 0);
                if (count < 0 && (errno == EAGAIN || errno == EINTR)) return;
                if (count > 0) line.append(buffer, static_cast<std::size_t>(count));
                const bool ended = count <= 0 || line.find('\n') != std::string::npos ||
                                   line.size() >= sizeof kShow - 1;
                if (!ended) return;
                if (line.substr(0, line.find('\n') + 1) == kShow) {
                    if (handover_) handover_();
                    ::send(descriptor->fd(), kShown, sizeof kShown - 1, MSG_NOSIGNAL);
                }
                reading->setEnabled(false);
                reading->deleteLater();
            });
}

}  // namespace toolkit
