// One instance per user even where the user has no runtime folder (XDG_RUNTIME_DIR): another
// user's lock file, made beforehand in the shared temporary folder, does not let two run; and no
// folder that others may enter holds the instance's lock or socket.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/toolkit/qt/SingleInstance.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TemporaryFolder.h"

namespace {

// A user id of no account: the other user.
constexpr uid_t kOtherUser = 4242;

// Runs `body` as `uid`:`gid` in a child; its exit status.
template <typename Body>
int asUser(uid_t uid, gid_t gid, Body body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(126);
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(ApplicationInstances, AnotherUsersLockInTheTemporaryFolderDoesNotLetTwoRun) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    testsupport::TemporaryFolder sharedTemporary;
    ASSERT_EQ(::chmod(sharedTemporary.path().c_str(), 01777), 0);
    testsupport::TemporaryFolder home;
    ASSERT_EQ(::chown(home.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);

    const std::string lock =
        sharedTemporary / ("vpn-quillon-" + std::to_string(nobody->pw_uid) + ".lock");
    ASSERT_EQ(asUser(kOtherUser, kOtherUser,
                     [&] {
                         const int fd = ::open(lock.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
                         return fd >= 0 && ::close(fd) == 0 ? 0 : 1;
                     }),
              0);

    // Two launches by nobody; whichever comes second hands over to the other and ends.
    const std::string homeVariable = "HOME=" + home.path();
    const std::string temporaryVariable = "TMPDIR=" + sharedTemporary.path();
    char* environment[] = {const_cast<char*>("QT_QPA_PLATFORM=offscreen"),
                           const_cast<char*>(homeVariable.c_str()),
                           const_cast<char*>(temporaryVariable.c_str()), nullptr};
    char* argv[] = {const_cast<char*>(QUILLON_APP_EXECUTABLE), nullptr};
    pid_t launches[2] = {-1, -1};
    for (pid_t& launch : launches) {
        const pid_t starter = ::fork();
        if (starter == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
                ::setuid(nobody->pw_uid) != 0)
                ::_exit(126);
            ::execve(argv[0], argv, environment);
            ::_exit(127);
        }
        launch = starter;
    }

    // A bound for a handover that never comes, not a measure.
    int ended = -1;
    int status = 0;
    for (int tries = 0; ended < 0 && tries < 600; ++tries) {
        for (int i = 0; i < 2 && ended < 0; ++i) {
            if (::waitpid(launches[i], &status, WNOHANG) == launches[i]) ended = i;
        }
        if (ended < 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (int i = 0; i < 2; ++i) {
        if (i == ended) continue;
        EXPECT_EQ(::waitpid(launches[i], nullptr, WNOHANG), 0) << "the running instance ended";
        ::kill(launches[i], SIGKILL);
        ::waitpid(launches[i], nullptr, 0);
    }
    ASSERT_GE(ended, 0) << "two instances run side by side";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the later launch did not hand over";
}

// A runtime folder that others may enter is passed over for the user's own cache folder.
TEST(InstanceFolder, IsTheUsersOwnWhenTheRuntimeFolderIsNotPrivate) {
    testsupport::TemporaryFolder runtime;
    ASSERT_EQ(::chmod(runtime.path().c_str(), 0755), 0);
    testsupport::TemporaryFolder home;
    const testsupport::ScopedEnvironmentVariable runtimeVariable("XDG_RUNTIME_DIR", runtime.path());
    const testsupport::ScopedEnvironmentVariable homeVariable("HOME", home.path());
    const testsupport::ScopedEnvironmentVariable cacheVariable("XDG_CACHE_HOME", std::nullopt);

    ::testing::internal::CaptureStderr();
    const std::string folder = toolkit::SingleInstance::defaultFolder().toStdString();
    ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(folder, home / ".cache/vpn-quillon");
    struct stat status {};
    ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
}

// Handed a folder that others may enter, the instance runs on, reported, without taking it.
TEST(InstanceFolder, ASharedFolderIsNotUsed) {
    testsupport::TemporaryFolder shared;
    ASSERT_EQ(::chmod(shared.path().c_str(), 01777), 0);
    toolkit::SingleInstance instance(QString::fromStdString(shared.path()));

    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(instance.claim());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("not a folder of this user's alone"),
              std::string::npos);
    EXPECT_TRUE(shared.entries().empty());
}

}  // namespace
