#include "exec/StagingFile.h"

#include <unistd.h>

#include <cstdlib>

namespace exec {

namespace {

std::string temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

}  // namespace

std::optional<std::string> makeStagingFile(const std::string& fileName) {
    std::string folder = temporaryFolder() + "/vpnquillon-staging.XXXXXX";
    // mkdtemp creates the folder exclusively, with mode 700.
    if (::mkdtemp(folder.data()) == nullptr) return std::nullopt;
    return folder + "/" + fileName;
}

void removeStagingFile(const std::string& stagingPath) {
    ::unlink(stagingPath.c_str());
    const auto slash = stagingPath.find_last_of('/');
    if (slash != std::string::npos) ::rmdir(stagingPath.substr(0, slash).c_str());
}

}  // namespace exec
