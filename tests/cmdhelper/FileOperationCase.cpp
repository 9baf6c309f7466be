#include "FileOperationCase.h"

#include <gmock/gmock.h>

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
