// What the polkit authorization needs of the application's own polkit authentication agent.
#pragma once

#include <optional>
#include <string>

namespace exec {

class AuthenticationAgent {
  public:
    virtual ~AuthenticationAgent() = default;

    // Makes sure the agent serves this process's authentications. Why it cannot, when it cannot
    // (no system bus, no polkitd).
    virtual std::optional<std::string> ensureRegistered() = 0;

    // Serves the authentications polkit asks for, showing the administrator dialog, until `fd` is
    // readable or its other end is closed.
    virtual void serveUntilReadable(int fd) = 0;

    // How many authentications polkit has begun through the agent so far.
    virtual int authenticationsBegun() const = 0;

    // Tells the user that administrator rights cannot be had, and why.
    virtual void reportUnavailable(const std::string& why) = 0;
};

}  // namespace exec
