#include "FileOperationCase.h"

#include <gmock/gmock.h>

TreeSetup withEntries(std::vector<std::string> files, std::vector<std::string> folders) {
    return [files = std::move(files), folders = std::move(folders)](TemporaryTree& tree) {
        for (const std::string& file : files) tree.writeFile(file);
        for (const std::string& folder : folders) tree.makeFolder(folder);
    };
}

FileOperation deleting(std::string path) {
    return [=](CMDhelper& helper, const TemporaryTree& tree) {
        return helper.deleteFile(tree.path(path));
    };
}

FileOperation makingDir(std::string path) {
    return [=](CMDhelper& helper, const TemporaryTree& tree) {
        return helper.makeDir(tree.path(path));
    };
}

FileOperation settingOwner(std::string owner, std::string group, std::string path, bool recursive) {
    return [=](CMDhelper& helper, const TemporaryTree& tree) {
        return helper.setOwnerAndGroupOnPathRecursivly(owner, group, tree.path(path), recursive);
    };
}

FileOperation settingPermissions(std::string permissions, std::string path, bool recursive) {
    return [=](CMDhelper& helper, const TemporaryTree& tree) {
        return helper.setPermissionsOnPathRecursivly(permissions, tree.path(path), recursive);
    };
}

FileOperation moving(std::string source, std::string destination) {
    return [=](CMDhelper& helper, const TemporaryTree& tree) {
        return helper.moveFromTo(tree.path(source), tree.path(destination));
    };
}

FileOperation copying(std::string source, std::string destination) {
    return [=](CMDhelper& helper, const TemporaryTree& tree) {
        return helper.copyFromToDir(tree.path(source), tree.path(destination));
    };
}

void checkFileOperation(const FileOperationCase& row, CMDhelper& helper,
                        const TemporaryTree& tree) {
    TraceCapture trace;
    EXPECT_EQ(row.operation(helper, tree), row.result);

    std::vector<TraceEntry> expected;
    for (const auto& [method, message] : row.trace)
        expected.emplace_back(method, tree.expand(message));
    EXPECT_THAT(trace.entries(), ::testing::ElementsAreArray(expected));
    for (const std::string& entry : row.presentAfter) {
        EXPECT_TRUE(tree.holds(entry)) << entry << " should be there";
    }
    for (const std::string& entry : row.absentAfter) {
        EXPECT_FALSE(tree.holds(entry)) << entry << " should be gone";
    }
    for (const auto& [entry, permissions] : row.permissionsAfter) {
        EXPECT_EQ(tree.permissionsOf(entry), permissions) << entry;
    }
}
