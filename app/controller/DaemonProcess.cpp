#include "app/controller/DaemonProcess.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/FileContents.h"

namespace {

constexpr std::string_view kDaemonProgram = "/usr/sbin/vpnd";

// The blank-separated words of the line "`key`:..." of a /proc status file.
std::vector<std::string> statusWords(const std::string& status, std::string_view key) {
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() <= key.size() || !line.starts_with(key) || line[key.size()] != ':')
            continue;
        std::istringstream values(line.substr(key.size() + 1));
        std::vector<std::string> words;
        for (std::string word; values >> word;) words.push_back(word);
        return words;
    }
    return {};
}

}  // namespace

bool isRootsDaemonProcess(std::string_view processId) {
    const std::string folder = "/proc/" + std::string(processId);
    const auto status = foundation::contentsOfFile(folder + "/status");
    if (!status) return false;
    if (statusWords(*status, "Uid") != std::vector<std::string>(4, "0")) return false;
    const auto state = statusWords(*status, "State");
    if (state.empty() || state.front() == "X") return false;
    // An ended daemon stays listed until its guardian (itself the daemon's program) has put the
    // machine back and reaps it: until then the stop is not done. Any other ended process of
    // root's named vpnd is no daemon.
    if (state.front() == "Z") {
        const auto parent = statusWords(*status, "PPid");
        return parent.size() == 1 && parent.front() != "0" && isRootsDaemonProcess(parent.front());
    }
    char program[PATH_MAX];
    const ssize_t length = ::readlink((folder + "/exe").c_str(), program, sizeof program);
    if (length >= 0) {
        return std::string_view(program, static_cast<std::size_t>(length)) == kDaemonProgram;
    }
    if (errno != EACCES) return false;
    // The program it was started as, which only root could have chosen for a process of root's.
    const auto command = foundation::contentsOfFile(folder + "/cmdline");
    return command && command->substr(0, command->find('\0')) == kDaemonProgram;
}
