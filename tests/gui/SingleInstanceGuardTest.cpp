// What the single instance keeps out: another user's instance or launch on a socket it can reach,
// a second launch while one holds the launch lock, and a lock path planted as a symlink. The other
// user is "nobody", in a forked child.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/toolkit/qt/SingleInstance.h"
#include "tests/support/AsNobody.h"
#include "tests/support/TemporaryFolder.h"

namespace {

// A bound on what the other side waits for, so that a broken instance does not hang the test.
constexpr unsigned kOtherSideSeconds = 30;

// The launch lock, beside the instance's socket.
std::string lockPathOf(const toolkit::SingleInstance& instance) {
    const std::string socket = instance.socketPath().toStdString();
    return socket.substr(0, socket.size() - std::strlen(".socket")) + ".lock";
}

int connectedSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Serves `path` as an instance that answers any request with "shown".
bool serveAsAnswering(const std::string& path, int ready) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening, 4) != 0 || ::write(ready, "r", 1) != 1) {
        return false;
    }
    const int peer = ::accept(listening, nullptr, nullptr);
    char request[16];
    if (peer < 0 || ::recv(peer, request, sizeof request, 0) <= 0) return false;
    return ::send(peer, "shown\n", 6, MSG_NOSIGNAL) == 6;
}

int exitStatusOf(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The instance claims only a private folder; each case opens it to the other user for the moment
// an attacker who got in would have, so that the checks on the socket's peer are what holds.
class SingleInstanceInASharedFolder : public ::testing::Test {
  protected:
    void openFolder(mode_t mode) { ASSERT_EQ(::chmod(folder.path().c_str(), mode), 0); }

    testsupport::TemporaryFolder folder;
    toolkit::SingleInstance instance{QString::fromStdString(folder.path())};
};

TEST_F(SingleInstanceInASharedFolder, AnInstanceOfAnotherUserIsNotHandedOverTo) {
    const std::string socket = instance.socketPath().toStdString();
    openFolder(0777);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = testsupport::startAsNobody([&] {
        ::alarm(kOtherSideSeconds);
        return serveAsAnswering(socket, ready[1]);
    });
    ::close(ready[1]);
    ASSERT_GT(other, 0);
    char byte = 0;
    const bool served = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (!served) ::kill(other, SIGKILL);
    ASSERT_TRUE(served) << "the other user could not serve the socket";

    openFolder(0700);
    EXPECT_TRUE(instance.claim()) << "handed over to another user's instance";

    ::kill(other, SIGKILL);
    exitStatusOf(other);
    struct stat owner {};
    ASSERT_EQ(::stat(socket.c_str(), &owner), 0);
    EXPECT_EQ(owner.st_uid, ::getuid()) << "the socket is not this instance's own";
}

// Even when the socket itself is open to all, only its user's launch brings the window back.
TEST_F(SingleInstanceInASharedFolder, ALaunchOfAnotherUserIsNotObeyed) {
    int handovers = 0;
    instance.onHandover([&] { ++handovers; });
    ASSERT_TRUE(instance.claim());
    const std::string socket = instance.socketPath().toStdString();
    openFolder(0711);
    ASSERT_EQ(::chmod(socket.c_str(), 0666), 0);

    int answer[2];
    ASSERT_EQ(::pipe(answer), 0);
    const pid_t other = testsupport::startAsNobody([&] {
        ::alarm(kOtherSideSeconds);
        const int running = connectedSocket(socket);
        if (running < 0) return false;
        std::string told = "connected:";
        if (::send(running, "show\n", 5, MSG_NOSIGNAL) != 5) return false;
        char buffer[16];
        ssize_t count;
        while ((count = ::recv(running, buffer, sizeof buffer, 0)) > 0)
            told.append(buffer, static_cast<std::size_t>(count));
        return ::write(answer[1], told.data(), told.size()) == static_cast<ssize_t>(told.size());
    });
    ::close(answer[1]);
    ASSERT_GT(other, 0);
    int status = 0;
    // The instance serves its socket meanwhile; the other side's alarm bounds the wait.
    while (::waitpid(other, &status, WNOHANG) == 0) QTest::qWait(10);
    char buffer[64] = {};
    const ssize_t count = ::read(answer[0], buffer, sizeof buffer - 1);
    ::close(answer[0]);

    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other launch did not get in";
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(count, 0))),
              "connected:");
    EXPECT_EQ(handovers, 0);
}

// Whether a launch of this process waits for the flock of the file with inode `inode`.
bool aLaunchWaitsOn(ino_t inode) {
    std::ifstream locks("/proc/locks");
    const std::string file = ":" + std::to_string(inode);
    for (std::string line; std::getline(locks, line);) {
        if (line.find(" -> FLOCK ") == std::string::npos) continue;
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            if (word.ends_with(file)) return true;
        }
    }
    return false;
}

TEST(SingleInstanceLock, WaitsWhileAnotherLaunchHoldsTheLock) {
    testsupport::TemporaryFolder folder;
    toolkit::SingleInstance instance(QString::fromStdString(folder.path()));
    const int held = ::open(lockPathOf(instance).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    struct stat lock {};
    ASSERT_EQ(::fstat(held, &lock), 0);

    bool waited = false;
    bool servedWhileWaiting = true;
    std::thread otherLaunch([&] {
        // A bound, not a measure: a launch that never waits lets go after ten seconds.
        for (int tenths = 0; tenths < 100 && !waited; ++tenths) {
            waited = aLaunchWaitsOn(lock.st_ino);
            if (!waited) ::usleep(100'000);
        }
        servedWhileWaiting = std::filesystem::exists(instance.socketPath().toStdString());
        ::close(held);
    });
    const bool claimed = instance.claim();
    otherLaunch.join();

    EXPECT_TRUE(waited) << "the launch did not wait for the lock";
    EXPECT_FALSE(servedWhileWaiting);
    EXPECT_TRUE(claimed);
    EXPECT_TRUE(std::filesystem::exists(instance.socketPath().toStdString()));
}

// Planted where the lock goes, a symlink would have the launch create or lock a file of the
// planter's choosing.
TEST(SingleInstanceLock, DoesNotFollowALockPathThatIsASymlink) {
    testsupport::TemporaryFolder folder;
    toolkit::SingleInstance instance(QString::fromStdString(folder.path()));
    const std::string planted = folder / "planted";
    ASSERT_EQ(::symlink(planted.c_str(), lockPathOf(instance).c_str()), 0);

    instance.claim();

    EXPECT_FALSE(std::filesystem::exists(planted));
    EXPECT_TRUE(std::filesystem::is_symlink(lockPathOf(instance)));
}

}  // namespace
