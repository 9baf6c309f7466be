// One row of a file-operation table: a tree, an operation on it, and all that it must give.
#pragma once

#include <sys/types.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TemporaryTree.h"
#include "TraceCapture.h"
#include "cmdhelper/CMDhelper.h"

using TreeSetup = std::function<void(TemporaryTree&)>;
using FileOperation = std::function<bool(CMDhelper&, const TemporaryTree&)>;

struct FileOperationCase {
    const char* name;
    TreeSetup setup;
    FileOperation operation;
    bool result;
    std::vector<TraceEntry> trace;  // "{dir}" stands for the tree's root, here and below
    std::vector<std::string> presentAfter = {};
    std::vector<std::string> absentAfter = {};
    std::vector<std::pair<std::string, mode_t>> permissionsAfter = {};
};

// A tree holding these plain files and folders, each with its parent folders.
TreeSetup withEntries(std::vector<std::string> files, std::vector<std::string> folders = {});

// The six operations, on paths inside the tree.
FileOperation deleting(std::string path);
FileOperation makingDir(std::string path);
FileOperation settingOwner(std::string owner, std::string group, std::string path, bool recursive);
FileOperation settingPermissions(std::string permissions, std::string path, bool recursive);
FileOperation moving(std::string source, std::string destination);
FileOperation copying(std::string source, std::string destination);

// Runs the row's operation through `helper` on `tree`, already set up by the row, and checks the
// result, the trace lines and the tree afterwards.
void checkFileOperation(const FileOperationCase& row, CMDhelper& helper, const TemporaryTree& tree);

inline void PrintTo(const FileOperationCase& row, std::ostream* out) { *out << row.name; }

inline std::string caseName(const ::testing::TestParamInfo<FileOperationCase>& info) {
    return info.param.name;
}
