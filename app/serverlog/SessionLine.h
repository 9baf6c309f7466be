// vpnd's lines that tell who is on: the line its PPP hooks write when a client's session goes up
// or down, and the marks it writes when the server starts and stops.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace serverlog {

struct Session {
    std::string interface;  // the PPP interface, which pairs a session's up with its down
    std::string service;    // "L2TP" or "PPTP"
    std::string client;     // the client's outer address, or "unknown"
    std::string address;    // the address the client was given
    std::string account;    // the PPP account name, unescaped
    std::string since;      // the time stamp of the line that brought it up

    bool operator==(const Session&) const = default;
};

struct SessionEvent {
    bool up = false;
    Session session;

    bool operator==(const SessionEvent&) const = default;
};

// The event of one line of the log (without its line feed), of the form
//   2026-12-18 18:04:05 vpnd[42]: session up: interface=ppp0 service=L2TP client=192.0.2.10
//   address=10.0.0.20 account="alice"
// with "session down:" for a session that ended. nullopt for any other line, and for a session
// line that does not follow the form to the letter.
std::optional<SessionEvent> parseSessionLine(std::string_view line);

// Whether the line is vpnd's "server starting" or "server stopped", after which no session that
// was on before is on any more.
bool isServerMark(std::string_view line);

}  // namespace serverlog
