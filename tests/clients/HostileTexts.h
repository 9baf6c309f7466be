// Texts that break a format that does not escape or quote them, for every format of a client's
// setup.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/clients/ClientConnection.h"

namespace clienttest {

struct HostileCase {
    const char* name;
    clients::ClientConnection connection;
};

inline void PrintTo(const HostileCase& hostile, std::ostream* out) { *out << hostile.name; }

inline std::vector<HostileCase> hostileConnections() {
    const std::string quotes = "it's \"quoted\" \u2018curly\u2019 \u201Alow\u201B '' ''' end'";
    const std::string markup = "<key>&amp; </string> ]]> &lt;";
    const std::string unicode = "Grüße 東京 🚀 é\u0301";
    const std::string longText(5000, 'x');
    return {
        {"plain", {"Office VPN", "vpn.example.com", "alice", "secret pw", "shared secret"}},
        {"quotes", {quotes, "203.0.113.7", quotes, quotes, quotes}},
        {"markup", {markup, markup, markup, markup, markup}},
        {"unicode", {unicode, "xn--bcher-kva.example", unicode, unicode, unicode}},
        {"very_long", {longText, longText, longText, longText + "y", longText + "z"}},
        {"no_password", {"No password", "192.0.2.1", "bob", std::nullopt, "$ecret `x` ${y}"}},
        {"edges", {" padded ", "\t", "$(whoami)", "", "a\\b\\\\c"}},
    };
}

}  // namespace clienttest
