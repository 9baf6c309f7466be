#include "machine/vpnd/RuntimeFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace vpnd {

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

RuntimeFolder::RuntimeFolder(std::string path) : path_(std::move(path)) {
    remove();
    if (::mkdir(path_.c_str(), 0700) != 0) fail("mkdir " + path_);
    if (::chmod(path_.c_str(), 0700) != 0) fail("chmod " + path_);
}

void RuntimeFolder::link(const std::string& target, const std::string& link) const {
    if (::symlink(target.c_str(), link.c_str()) != 0) fail("link " + link);
}

void RuntimeFolder::writeFile(const std::string& file, std::string_view contents,
                              mode_t mode) const {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) fail("create " + file);
    std::string_view rest = contents;
    while (!rest.empty()) {
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            ::close(fd);
            fail("write " + file);
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fchmod(fd, mode) != 0 || ::close(fd) != 0) fail("write " + file);
}

int RuntimeFolder::makeFifo(const std::string& file) const {
    if (::mkfifo(file.c_str(), 0600) != 0) fail("mkfifo " + file);
    // Opened for writing too, so that a writer that closes never ends the reader.
    const int fd = ::open(file.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fail("open " + file);
    return fd;
}

void RuntimeFolder::removeFolder(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

}  // namespace vpnd
