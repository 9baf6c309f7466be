// The sessions that are on now, from session lines and the server's marks read in any order:
// forwards as they are written, backwards through the older part of the log, and what a jump to
// the tail passed over.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/serverlog/LogPosition.h"
#include "app/serverlog/SessionLine.h"

namespace serverlog {

class SessionTable {
  public:
    // The event of the line at `at`: it decides its interface's state unless a later line did.
    void apply(const LogPosition& at, const SessionEvent& event);
    // The server started or stopped at `at` (or is known not to run since then): no session of a
    // line before it is on.
    void endSessionsBefore(const LogPosition& at);
    void clear();

    // The sessions whose latest event brought them up, the longest-running first.
    std::vector<Session> current() const;

  private:
    struct Latest {
        LogPosition at;
        SessionEvent event;
    };
    std::map<std::string, Latest, std::less<>> latest_;  // by interface
    LogPosition ended_;                                  // lines before it count no more
};

}  // namespace serverlog
