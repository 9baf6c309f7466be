// What a client needs to reach this server over L2TP over IPSec: the same texts in every format.
#pragma once

#include <optional>
#include <string>

namespace clients {

struct ClientConnection {
    std::string name;           // the readable name the client shows for the connection
    std::string serverAddress;  // the address (or host name) the client reaches this server at
    std::string account;
    std::optional<std::string> password;  // only where the user chose to hand it out
    std::string sharedSecret;
};

}  // namespace clients
