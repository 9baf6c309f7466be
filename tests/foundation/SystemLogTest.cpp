// ScopedLogSink: lines captured in order, and nested sinks restored as they end.
#include "foundation/SystemLog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace foundation {
namespace {

using testing::ElementsAre;

ScopedLogSink::Sink collectInto(std::vector<std::string>& lines) {
    return [&lines](std::string_view message) { lines.emplace_back(message); };
}

TEST(SystemLog, SinkReceivesEachLineAsWritten) {
    std::vector<std::string> lines;
    const ScopedLogSink sink(collectInto(lines));

    systemLog("Config written successfully");
    systemLog("100% %s %n");  // a message is never a format
    systemLog("");

    EXPECT_THAT(lines, ElementsAre("Config written successfully", "100% %s %n", ""));
}

TEST(SystemLog, NestedSinkRestoresTheOuterOne) {
    std::vector<std::string> outer;
    std::vector<std::string> inner;
    const ScopedLogSink outerSink(collectInto(outer));
    systemLog("one");
    {
        const ScopedLogSink innerSink(collectInto(inner));
        systemLog("two");
    }
    systemLog("three");

    EXPECT_THAT(outer, ElementsAre("one", "three"));
    EXPECT_THAT(inner, ElementsAre("two"));
}

}  // namespace
}  // namespace foundation
