// A fresh folder under /tmp for one test, removed with everything in it when the test ends.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/TemporaryFolder.h"

class TemporaryTree {
  public:
    // The folder is open for reading and searching by everyone, and so is /tmp, unlike a TMPDIR
    // perhaps, so that a child process that dropped its privileges sees the entries in it.
    TemporaryTree();
    ~TemporaryTree();
    TemporaryTree(const TemporaryTree&) = delete;
    TemporaryTree& operator=(const TemporaryTree&) = delete;

    const std::string& root() const { return folder_.path(); }
    std::string path(std::string_view relative) const;
    // `text` with every "{dir}" replaced by the root.
    std::string expand(std::string text) const;

    // Each creates its missing parent folders.
    void makeFolder(std::string_view relative) const;
    void writeFile(std::string_view relative) const;
    void makeLink(std::string_view relative, std::string_view target) const;
    // Mode 000: nobody but the superuser may search the folder. Undone before the removal.
    void lockFolder(std::string_view relative);

    // True when an entry is there, a symbolic link counting as itself.
    bool holds(std::string_view relative) const;
    mode_t permissionsOf(std::string_view relative) const;

  private:
    testsupport::TemporaryFolder folder_{"/tmp"};
    std::vector<std::string> lockedFolders_;
};
