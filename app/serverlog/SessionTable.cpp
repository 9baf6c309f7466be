#include "app/serverlog/SessionTable.h"

#include <algorithm>

namespace serverlog {

void SessionTable::apply(const LogPosition& at, const SessionEvent& event) {
    if (at < ended_) return;
    const auto [entry, added] = latest_.try_emplace(event.session.interface, Latest{at, event});
    if (!added && entry->second.at < at) entry->second = {at, event};
}

void SessionTable::endSessionsBefore(const LogPosition& at) {
    if (at <= ended_) return;
    ended_ = at;
    std::erase_if(latest_, [&](const auto& entry) { return entry.second.at < at; });
}

void SessionTable::clear() {
    latest_.clear();
    ended_ = {};
}

std::vector<Session> SessionTable::current() const {
    std::vector<Session> sessions;
    for (const auto& [interface, latest] : latest_) {
        if (latest.event.up) sessions.push_back(latest.event.session);
    }
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const Session& a, const Session& b) { return a.since < b.since; });
    return sessions;
}

}  // namespace serverlog
