// Why the daemon refuses its configuration: one line for its log, naming the file and the key.
#pragma once

#include <stdexcept>
#include <string>

namespace vpnd {

// Never carries a password or a shared secret: its text goes to the log as it is.
class ConfigurationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace vpnd
