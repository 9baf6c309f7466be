// The sessions on now: the latest event of each interface decides, in whatever order the lines
// were read, and the server's start and stop end every session before them.
#include "app/serverlog/SessionTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace serverlog {
namespace {

using testing::ElementsAre;
using testing::Field;
using testing::IsEmpty;

SessionEvent event(bool up, const std::string& interface, const std::string& account,
                   const std::string& since) {
    return {up, {interface, "L2TP", "192.0.2.10", "10.0.0.20", account, since}};
}

LogPosition at(off_t offset, std::uint64_t file = 1) { return {file, offset}; }

auto accountIs(const std::string& account) { return Field(&Session::account, account); }

TEST(SessionTable, FollowsConnectsAndDisconnectsAsTheyAreWritten) {
    SessionTable table;
    table.apply(at(0), event(true, "ppp0", "alice", "2026-12-18 10:00:00"));
    table.apply(at(100), event(true, "ppp1", "bob", "2026-12-18 10:05:00"));
    EXPECT_THAT(table.current(), ElementsAre(accountIs("alice"), accountIs("bob")));

    table.apply(at(200), event(false, "ppp0", "alice", "2026-12-18 10:10:00"));
    EXPECT_THAT(table.current(), ElementsAre(accountIs("bob")));

    // pppd hands the freed interface to the next session.
    table.apply(at(300), event(true, "ppp0", "carol", "2026-12-18 10:15:00"));
    EXPECT_THAT(table.current(), ElementsAre(accountIs("bob"), accountIs("carol")));

    table.clear();
    EXPECT_THAT(table.current(), IsEmpty());
}

TEST(SessionTable, AnOlderEventCountsOnlyWhereNoNewerOneWasSeen) {
    SessionTable table;
    // Read forwards from the tail: ppp0's session ended there.
    table.apply(at(5000), event(false, "ppp0", "alice", "2026-12-18 10:10:00"));
    // Read backwards through the older part: ppp0's up, and ppp1's up and, before it, down.
    table.apply(at(4000), event(true, "ppp0", "alice", "2026-12-18 10:00:00"));
    table.apply(at(3000), event(true, "ppp1", "bob", "2026-12-18 09:00:00"));
    table.apply(at(2000), event(false, "ppp1", "bob", "2026-12-18 08:59:00"));
    table.apply(at(1000), event(true, "ppp1", "dave", "2026-12-18 08:00:00"));
    // The previous file of a rotated log is older than any line of the current one.
    table.apply(at(9000, 0), event(false, "ppp1", "dave", "2026-12-18 07:00:00"));

    EXPECT_THAT(table.current(), ElementsAre(accountIs("bob")));
}

// What a jump to the tail passed over is read last, and counts between what came before and
// after it.
TEST(SessionTable, APartReadLateCountsWhereItStands) {
    SessionTable table;
    table.apply(at(100), event(true, "ppp0", "alice", "2026-12-18 10:00:00"));
    table.apply(at(100), event(true, "ppp1", "bob", "2026-12-18 10:00:00"));
    table.apply(at(9000), event(true, "ppp2", "carol", "2026-12-18 10:30:00"));

    table.apply(at(5000), event(false, "ppp0", "alice", "2026-12-18 10:10:00"));
    table.apply(at(6000), event(false, "ppp2", "carol", "2026-12-18 10:20:00"));

    EXPECT_THAT(table.current(), ElementsAre(accountIs("bob"), accountIs("carol")));
}

TEST(SessionTable, AServerMarkEndsEverySessionBeforeItWhereverItIsRead) {
    SessionTable forwards;
    forwards.apply(at(100), event(true, "ppp0", "alice", "2026-12-18 10:00:00"));
    forwards.endSessionsBefore(at(200));
    forwards.apply(at(300), event(true, "ppp1", "bob", "2026-12-18 11:00:00"));
    EXPECT_THAT(forwards.current(), ElementsAre(accountIs("bob")));

    SessionTable backwards;
    backwards.apply(at(300), event(true, "ppp1", "bob", "2026-12-18 11:00:00"));
    backwards.endSessionsBefore(at(200));
    backwards.apply(at(100), event(true, "ppp0", "alice", "2026-12-18 10:00:00"));
    backwards.apply(at(9000, 0), event(true, "ppp2", "carol", "2026-12-18 09:00:00"));
    EXPECT_THAT(backwards.current(), ElementsAre(accountIs("bob")));

    // An earlier mark read later changes nothing.
    backwards.endSessionsBefore(at(50));
    EXPECT_THAT(backwards.current(), ElementsAre(accountIs("bob")));
    backwards.endSessionsBefore(at(400));
    EXPECT_THAT(backwards.current(), IsEmpty());
}

}  // namespace
}  // namespace serverlog
