#include "machine/startup-items/ItemOwnership.h"

#include <sys/stat.h>

#include <filesystem>

namespace startup {

namespace {

std::optional<std::string> untrustedEntry(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return path + " cannot be examined";
    if (S_ISLNK(status.st_mode)) return path + " is a symbolic link";
    if (status.st_uid != 0) return path + " is not owned by root";
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return path + " is writable by group or others";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> untrustedPart(const std::string& itemFolder) {
    if (auto why = untrustedEntry(itemFolder)) return why;
    std::error_code error;
    std::filesystem::recursive_directory_iterator entries(itemFolder, error);
    for (; !error && entries != std::filesystem::recursive_directory_iterator();
         entries.increment(error)) {
        if (auto why = untrustedEntry(entries->path().string())) return why;
    }
    if (error) return itemFolder + " cannot be read";
    return std::nullopt;
}

}  // namespace startup
