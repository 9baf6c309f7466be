// Following a log: its tail at the first look, lines as they are appended, the older part walked
// back to the start, and a log removed, cut short or replaced followed again.
#include "app/serverlog/LogFollower.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "tests/support/AsNobody.h"
#include "tests/support/TemporaryFolder.h"

namespace serverlog {
namespace {

using State = LogFollower::State;
using testing::ElementsAre;
using testing::IsEmpty;
using testsupport::TemporaryFolder;

void append(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

// Lines of different lengths, numbered, so that a lost, doubled or cut line shows.
std::vector<std::string> numberedLines(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        lines.push_back("line " + std::to_string(i) + " " + std::string(i % 37, '.'));
    }
    return lines;
}

// The texts of lines as the follower gives them.
std::vector<std::string> texts(const std::vector<LogLine>& lines) {
    std::vector<std::string> texts;
    for (const LogLine& line : lines) texts.push_back(line.text);
    return texts;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(LogFollower, GivesASmallLogWholeAndThenWhatIsAppended) {
    TemporaryFolder folder;
    const std::string path = folder / "vpnd.log";
    append(path, "first\nsecond\n");
    LogFollower follower(path);

    const auto opened = follower.poll();
    EXPECT_EQ(opened.state, State::Open);
    EXPECT_TRUE(opened.restarted);
    EXPECT_THAT(texts(opened.lines), ElementsAre("first", "second"));
    EXPECT_EQ(follower.olderLines(1024), std::nullopt);

    EXPECT_THAT(texts(follower.poll().lines), IsEmpty());

    // A line shows once its line feed is written.
    append(path, "thi");
    const auto partial = follower.poll();
    EXPECT_FALSE(partial.restarted);
    EXPECT_THAT(texts(partial.lines), IsEmpty());
    append(path, "rd\nfourth\nfif");
    EXPECT_THAT(texts(follower.poll().lines), ElementsAre("third", "fourth"));
    append(path, "th\n");
    EXPECT_THAT(texts(follower.poll().lines), ElementsAre("fifth"));
}

// A log larger than the tail: the first look gives whole lines of the tail only, and the older
// part, walked back in chunks of any size, gives every line before them exactly once.
class LongLog : public testing::TestWithParam<std::size_t> {};

TEST_P(LongLog, OpensAtTheTailAndWalksBackToTheStart) {
    TemporaryFolder folder;
    const std::string path = folder / "vpnd.log";
    const std::vector<std::string> lines = numberedLines(3000);
    append(path, joined(lines));
    constexpr std::size_t kTail = 4096;
    LogFollower follower(path, kTail);

    const std::vector<std::string> opened = texts(follower.poll().lines);

    ASSERT_FALSE(opened.empty());
    EXPECT_LE(joined(opened).size(), kTail);
    EXPECT_GT(joined(opened).size(), kTail - 50);
    const auto firstShown = std::find(lines.begin(), lines.end(), opened.front());
    ASSERT_NE(firstShown, lines.end());
    EXPECT_EQ(std::vector<std::string>(firstShown, lines.end()), opened);

    std::vector<std::string> older;
    while (const auto chunk = follower.olderLines(GetParam())) {
        const std::vector<std::string> chunkTexts = texts(*chunk);
        older.insert(older.begin(), chunkTexts.begin(), chunkTexts.end());
    }
    EXPECT_EQ(older, std::vector<std::string>(lines.begin(), firstShown));
}

INSTANTIATE_TEST_SUITE_P(LogFollower, LongLog, testing::Values(1, 7, 45, 1000, 1 << 20));

TEST(LogFollower, FollowsALogRemovedAndCreatedAgain) {
    TemporaryFolder folder;
    const std::string path = folder / "vpnd.log";
    append(path, "old run\n");
    LogFollower follower(path);
    ASSERT_THAT(texts(follower.poll().lines), ElementsAre("old run"));

    std::filesystem::remove(path);
    const auto removed = follower.poll();
    EXPECT_EQ(removed.state, State::Missing);
    EXPECT_THAT(texts(removed.lines), IsEmpty());
    EXPECT_EQ(follower.poll().state, State::Missing);

    append(path, "new run\n");
    const auto created = follower.poll();
    EXPECT_EQ(created.state, State::Open);
    EXPECT_TRUE(created.restarted);
    EXPECT_THAT(texts(created.lines), ElementsAre("new run"));
}

// Removed and created again between two looks, with more bytes than were read before.
TEST(LogFollower, TellsAReplacedLogFromAGrownOne) {
    TemporaryFolder folder;
    const std::string path = folder / "vpnd.log";
    append(path, "old\n");
    LogFollower follower(path);
    ASSERT_THAT(texts(follower.poll().lines), ElementsAre("old"));

    std::filesystem::remove(path);
    append(path, "a longer first line\nsecond\n");
    const auto replaced = follower.poll();

    EXPECT_TRUE(replaced.restarted);
    EXPECT_THAT(texts(replaced.lines), ElementsAre("a longer first line", "second"));
}

TEST(LogFollower, StartsAgainOnALogCutShortInPlace) {
    TemporaryFolder folder;
    const std::string path = folder / "vpnd.log";
    append(path, "one\ntwo\n");
    LogFollower follower(path);
    ASSERT_THAT(texts(follower.poll().lines), ElementsAre("one", "two"));

    std::ofstream(path, std::ios::trunc) << "three\n";
    const auto cut = follower.poll();

    EXPECT_TRUE(cut.restarted);
    EXPECT_THAT(texts(cut.lines), ElementsAre("three"));
}

TEST(LogFollower, SaysWhenTheLogIsMissingOrUnreadable) {
    TemporaryFolder folder;
    const std::string path = folder / "vpnd.log";
    LogFollower follower(path);
    const auto missing = follower.poll();
    EXPECT_EQ(missing.state, State::Missing);
    EXPECT_EQ(missing.error, ENOENT);

    append(path, "root only\n");
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
    EXPECT_TRUE(testsupport::checkAsNobody([&] {
        LogFollower asNobody(path);
        const auto denied = asNobody.poll();
        return denied.state == State::Unreadable && denied.error == EACCES && denied.lines.empty();
    }));
}

// A pipe in the log's place would block a reader that opened it as a file.
TEST(LogFollower, RefusesWhatIsNoRegularFileWithoutWaitingOnIt) {
    TemporaryFolder folder;
    const std::string path = folder / "vpnd.log";
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    LogFollower follower(path);

    const auto refused = follower.poll();

    EXPECT_EQ(refused.state, State::Unreadable);
    EXPECT_EQ(refused.error, EINVAL);
    EXPECT_THAT(texts(refused.lines), IsEmpty());
}

TEST(LogFollower, PassesOnALineTooLongToHoldInPieces) {
    TemporaryFolder folder;
    const std::string path = folder / "vpnd.log";
    LogFollower follower(path);
    append(path, "");
    ASSERT_EQ(follower.poll().state, State::Open);

    append(path, std::string(200 * 1024, 'x'));
    const auto pieces = follower.poll();
    ASSERT_FALSE(pieces.lines.empty());
    std::size_t total = 0;
    for (const std::string& piece : texts(pieces.lines)) {
        EXPECT_LE(piece.size(), 200u * 1024u);
        EXPECT_EQ(piece.find_first_not_of('x'), std::string::npos);
        total += piece.size();
    }
    append(path, "\nnext\n");
    for (const std::string& piece : texts(follower.poll().lines)) {
        if (piece != "next") total += piece.size();
    }
    EXPECT_EQ(total, 200u * 1024u);
}

}  // namespace
}  // namespace serverlog
