// Following a log that vpnd rotates or that grows faster than it is read: each line given once,
// at the place it stands, across the previous file and what a jump to the tail passed over.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "app/serverlog/LogFollower.h"
#include "tests/support/TemporaryFolder.h"

namespace serverlog {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testsupport::TemporaryFolder;

void append(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

std::string numbered(const std::string& name, int from, int count) {
    std::string text;
    for (int i = from; i < from + count; ++i) text += name + " " + std::to_string(i) + "\n";
    return text;
}

std::vector<std::string> texts(const std::vector<LogLine>& lines) {
    std::vector<std::string> texts;
    for (const LogLine& line : lines) texts.push_back(line.text);
    return texts;
}

std::vector<LogLine> everyOlderLine(LogFollower& follower) {
    std::vector<LogLine> lines;
    while (const auto chunk = follower.olderLines(1000)) {
        lines.insert(lines.end(), chunk->begin(), chunk->end());
    }
    return lines;
}

class RotatedLog : public testing::Test {
  protected:
    void rotate() { std::filesystem::rename(path, previous); }

    TemporaryFolder folder;
    const std::string path = folder / "vpnd.log";
    const std::string previous = path + ".1";
};

TEST_F(RotatedLog, GoesOnFromTheRestOfTheOldFileIntoTheNewOne) {
    append(path, "one\ntwo\n");
    LogFollower follower(path);
    const auto opened = follower.poll();
    ASSERT_THAT(texts(opened.lines), ElementsAre("one", "two"));

    append(path, "three\n");
    rotate();
    // Between the rename and the new file the log is not gone.
    const auto between = follower.poll();
    EXPECT_EQ(between.state, LogFollower::State::Open);
    EXPECT_FALSE(between.restarted);
    EXPECT_THAT(texts(between.lines), ElementsAre("three"));

    append(previous, "four\n");
    append(path, "five\n");
    const auto rotated = follower.poll();
    EXPECT_EQ(rotated.state, LogFollower::State::Open);
    EXPECT_FALSE(rotated.restarted);
    ASSERT_THAT(texts(rotated.lines), ElementsAre("four", "five"));
    EXPECT_LT(opened.lines.back().position, rotated.lines[0].position);
    EXPECT_LT(rotated.lines[0].position, rotated.lines[1].position);

    append(path, "six\n");
    EXPECT_THAT(texts(follower.poll().lines), ElementsAre("six"));
}

// A log opened after a rotation reads back through its previous file too, which stands before it.
TEST_F(RotatedLog, ReadsBackIntoThePreviousFile) {
    append(previous, numbered("old", 0, 300));
    append(path, numbered("new", 0, 300));
    LogFollower follower(path, 1024);
    const auto opened = follower.poll();
    ASSERT_FALSE(opened.lines.empty());

    const std::vector<LogLine> older = everyOlderLine(follower);

    std::vector<std::string> all = texts(older);
    for (const std::string& line : texts(opened.lines)) all.push_back(line);
    std::multiset<std::string> expected;
    for (int i = 0; i < 300; ++i) {
        expected.insert("old " + std::to_string(i));
        expected.insert("new " + std::to_string(i));
    }
    EXPECT_EQ(std::multiset<std::string>(all.begin(), all.end()), expected);
    for (const LogLine& line : older) {
        EXPECT_LT(line.position, opened.lines.front().position) << line.text;
        EXPECT_EQ(line.text.starts_with("old"), line.position.file < opened.lines[0].position.file)
            << line.text;
    }
}

TEST(LogFollowerPositions, AreWhereEachLineBeginsInItsFile) {
    TemporaryFolder folder;
    const std::string path = folder / "vpnd.log";
    const std::string text = numbered("a line of some length", 0, 500);
    append(path, text);
    LogFollower follower(path, 512);
    std::vector<LogLine> lines = follower.poll().lines;
    const std::vector<LogLine> older = everyOlderLine(follower);
    lines.insert(lines.end(), older.begin(), older.end());

    ASSERT_EQ(lines.size(), 500u);
    for (const LogLine& line : lines) {
        const auto offset = static_cast<std::size_t>(line.position.offset);
        EXPECT_EQ(text.substr(offset, line.text.size() + 1), line.text + "\n");
        EXPECT_TRUE(offset == 0 || text[offset - 1] == '\n');
    }
}

// A log that grew by far more than one look reads: the look gives its tail and says how much it
// passed over; what it passed over comes back through olderLines, each line once.
TEST(LogFollowerCatchingUp, JumpsToTheTailAndGivesWhatItPassedOverLater) {
    TemporaryFolder folder;
    const std::string path = folder / "vpnd.log";
    append(path, numbered("before", 0, 10));
    constexpr std::size_t kTail = 1024;
    LogFollower follower(path, kTail);
    ASSERT_EQ(follower.poll().lines.size(), 10u);

    append(path, numbered("flood", 0, 20000));
    const auto update = follower.poll();
    EXPECT_GT(update.skippedBytes, 100u * 1024u);
    std::size_t read = 0;
    for (const LogLine& line : update.lines) read += line.text.size() + 1;
    EXPECT_LE(read, 4 * kTail);
    ASSERT_FALSE(update.lines.empty());
    EXPECT_EQ(update.lines.back().text, "flood 19999");

    std::vector<std::string> all = texts(everyOlderLine(follower));
    for (const std::string& line : texts(update.lines)) all.push_back(line);
    std::multiset<std::string> expected;
    for (int i = 0; i < 20000; ++i) expected.insert("flood " + std::to_string(i));
    EXPECT_EQ(std::multiset<std::string>(all.begin(), all.end()), expected);

    append(path, "after\n");
    EXPECT_THAT(texts(follower.poll().lines), ElementsAre("after"));
}

// Jump after jump, what is left to read back stays bounded, and no line is lost.
TEST(LogFollowerCatchingUp, LosesNoLineOverManyJumps) {
    TemporaryFolder folder;
    const std::string path = folder / "vpnd.log";
    append(path, "start\n");
    LogFollower follower(path, 64);
    std::vector<std::string> all = texts(follower.poll().lines);
    int jumps = 0;
    for (int burst = 0; burst < 40; ++burst) {
        append(path, numbered("burst " + std::to_string(burst), 0, 40));
        const auto update = follower.poll();
        jumps += update.skippedBytes > 0 ? 1 : 0;
        for (const std::string& line : texts(update.lines)) all.push_back(line);
    }
    ASSERT_EQ(jumps, 40);
    for (const std::string& line : texts(everyOlderLine(follower))) all.push_back(line);

    const std::set<std::string> read(all.begin(), all.end());
    EXPECT_TRUE(read.contains("start"));
    for (int burst = 0; burst < 40; ++burst) {
        for (int i = 0; i < 40; ++i) {
            EXPECT_TRUE(read.contains("burst " + std::to_string(burst) + " " + std::to_string(i)))
                << burst << " " << i;
        }
    }
}

TEST(LogFollowerCatchingUp, GivesNothingOlderThanAPlaceItWasToldToDropBefore) {
    TemporaryFolder folder;
    const std::string path = folder / "vpnd.log";
    append(path, numbered("line", 0, 1000));
    LogFollower follower(path, 256);
    const auto opened = follower.poll();
    ASSERT_FALSE(opened.lines.empty());
    const auto chunk = follower.olderLines(100);
    ASSERT_TRUE(chunk && !chunk->empty());

    follower.dropOlderThan(chunk->front().position);
    EXPECT_THAT(everyOlderLine(follower), IsEmpty());
}

}  // namespace
}  // namespace serverlog
