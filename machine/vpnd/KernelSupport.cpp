#include "machine/vpnd/KernelSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "machine/vpnd/ShortCommand.h"

namespace vpnd {

std::optional<std::string> missingPpp() {
    const int fd = ::open("/dev/ppp", O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return std::nullopt;
    }
    return std::string("/dev/ppp: ") + std::strerror(errno);
}

std::optional<std::string> missingEsp() {
    const std::vector<std::string> sa = {"src",   "127.0.0.1", "dst", "127.0.0.1",
                                         "proto", "esp",       "spi", "0x7170e5e5"};
    std::vector<std::string> add = {"/usr/sbin/ip", "xfrm", "state", "add"};
    add.insert(add.end(), sa.begin(), sa.end());
    add.insert(add.end(),
               {"mode", "transport", "enc", "cbc(aes)", "0x00000000000000000000000000000000",
                "auth", "hmac(sha1)", "0x0000000000000000000000000000000000000000"});
    if (runShortCommand(add) != 0) return "the kernel refuses an ESP transport-mode SA";
    std::vector<std::string> remove = {"/usr/sbin/ip", "xfrm", "state", "delete"};
    remove.insert(remove.end(), sa.begin(), sa.end());
    runShortCommand(remove);
    return std::nullopt;
}

}  // namespace vpnd
