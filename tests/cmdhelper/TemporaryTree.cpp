/*
 * Builds and inspects files, folders and links below one temporary root. Relative names go through
 * path(), and expand() puts the same root into expected texts. Locked folders are remembered so
 * that the destructor can open them before the folder member removes the tree.
 */
#include "tests/cmdhelper/TemporaryTree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TemporaryTree::TemporaryTree() {
    fs::permissions(root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
}

TemporaryTree::~TemporaryTree() {
    std::error_code ignored;
    // The folder goes after this, with all it holds: the locked folders must open for that.
    for (const std::string& folder : lockedFolders_) {
        // The error is ignored because a destructor must not throw, and a test may have removed
        // the folder already.
        fs::permissions(folder, fs::perms::owner_all, ignored);
    }
}

std::string TemporaryTree::path(std::string_view relative) const {
    return root() + "/" + std::string(relative);
}

std::string TemporaryTree::expand(std::string text) const {
    static constexpr std::string_view kPlaceholder = "{dir}";
    // The search resumes behind the inserted root. With root "/tmp/x", "{dir}/a to {dir}/b" is
    // replaced at 0, then searched from 6 and found again at 12.
    for (auto at = text.find(kPlaceholder); at != std::string::npos;
         at = text.find(kPlaceholder, at + root().size())) {
        text.replace(at, kPlaceholder.size(), root());
    }
    return text;
}

void TemporaryTree::makeFolder(std::string_view relative) const {
    fs::create_directories(path(relative));
}

void TemporaryTree::writeFile(std::string_view relative) const {
    const fs::path file = path(relative);
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "content\n";
    // Sets 0644 outright, so the umask has no say in the mode that tests compare.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
}

void TemporaryTree::makeLink(std::string_view relative, std::string_view target) const {
    const fs::path link = path(relative);
    fs::create_directories(link.parent_path());
    fs::create_symlink(target, link);
}

void TemporaryTree::lockFolder(std::string_view relative) {
    makeFolder(relative);
    lockedFolders_.push_back(path(relative));
    fs::permissions(path(relative), fs::perms::none);
}

bool TemporaryTree::holds(std::string_view relative) const {
    struct stat status {};
    return ::lstat(path(relative).c_str(), &status) == 0;
}

mode_t TemporaryTree::permissionsOf(std::string_view relative) const {
    struct stat status {};
    // A missing entry gives 0, the same as mode 000; holds() tells them apart.
    if (::lstat(path(relative).c_str(), &status) != 0) return 0;
    return status.st_mode & 07777;
}
