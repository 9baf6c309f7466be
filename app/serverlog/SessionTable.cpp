#include "app/serverlog/SessionTable.h"

#include <algorithm>

namespace serverlog {

void SessionTable::applyNewer(const SessionEvent& event) {
    latest_.insert_or_assign(event.session.interface, event);
}

void SessionTable::applyOlder(const SessionEvent& event) {
    latest_.try_emplace(event.session.interface, event);
}

std::vector<Session> SessionTable::current() const {
    std::vector<Session> sessions;
    for (const auto& [interface, event] : latest_) {
        if (event.up) sessions.push_back(event.session);
    }
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const Session& a, const Session& b) { return a.since < b.since; });
    return sessions;
}

}  // namespace serverlog
