// The sessions that are on now, from session lines read forwards as they are written and
// backwards through the older part of the log.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/serverlog/SessionLine.h"

namespace serverlog {

class SessionTable {
  public:
    // An event newer than every one seen so far: it decides its interface's state.
    void applyNewer(const SessionEvent& event);
    // An event older than every one seen so far: it counts only for an interface of which no
    // newer event was seen.
    void applyOlder(const SessionEvent& event);
    void clear() { latest_.clear(); }

    // The sessions whose latest event brought them up, the longest-running first.
    std::vector<Session> current() const;

  private:
    std::map<std::string, SessionEvent, std::less<>> latest_;  // by interface
};

}  // namespace serverlog
