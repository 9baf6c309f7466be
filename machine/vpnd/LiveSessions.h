// The client sessions that are up, from the daemon's session lines, so that whoever stops the
// server (the daemon, or its guardian once the daemon was killed) writes their "session down".
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vpnd {

class LiveSessions {
  public:
    // Takes note of a line the daemon logs: a "session up: ..." adds its session, a
    // "session down: ..." removes the session of its interface; any other line is no session's.
    void note(const std::string& line);

    // The "session down: ..." line of each session that is up, oldest interface name first.
    std::vector<std::string> downLines() const;

    // Keeps downLines() in `path`, one a line, replaced whole so that a reader never sees half.
    void keepIn(const std::string& path) const;
    // The lines kept in `path`; none when it is missing.
    static std::vector<std::string> keptIn(const std::string& path);

  private:
    std::map<std::string, std::string> upByInterface_;  // what follows "session up: "
};

}  // namespace vpnd
