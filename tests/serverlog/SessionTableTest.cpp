// The sessions on now: the latest event of each interface decides, wherever it was read from.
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

auto accountIs(const std::string& account) { return Field(&Session::account, account); }

TEST(SessionTable, FollowsConnectsAndDisconnectsAsTheyAreWritten) {
    SessionTable table;
    table.applyNewer(event(true, "ppp0", "alice", "2026-12-18 10:00:00"));
    table.applyNewer(event(true, "ppp1", "bob", "2026-12-18 10:05:00"));
    EXPECT_THAT(table.current(), ElementsAre(accountIs("alice"), accountIs("bob")));

    table.applyNewer(event(false, "ppp0", "alice", "2026-12-18 10:10:00"));
    EXPECT_THAT(table.current(), ElementsAre(accountIs("bob")));

    // pppd hands the freed interface to the next session.
    table.applyNewer(event(true, "ppp0", "carol", "2026-12-18 10:15:00"));
    EXPECT_THAT(table.current(), ElementsAre(accountIs("bob"), accountIs("carol")));

    table.clear();
    EXPECT_THAT(table.current(), IsEmpty());
}

TEST(SessionTable, AnOlderEventCountsOnlyWhereNoNewerOneWasSeen) {
    SessionTable table;
    // Read forwards from the tail: ppp0's session ended there.
    table.applyNewer(event(false, "ppp0", "alice", "2026-12-18 10:10:00"));
    // Read backwards through the older part: ppp0's up, and ppp1's up and, before it, down.
    table.applyOlder(event(true, "ppp0", "alice", "2026-12-18 10:00:00"));
    table.applyOlder(event(true, "ppp1", "bob", "2026-12-18 09:00:00"));
    table.applyOlder(event(false, "ppp1", "bob", "2026-12-18 08:59:00"));
    table.applyOlder(event(true, "ppp1", "dave", "2026-12-18 08:00:00"));

    EXPECT_THAT(table.current(), ElementsAre(accountIs("bob")));
}

}  // namespace
}  // namespace serverlog
