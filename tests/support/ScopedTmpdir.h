// Points TMPDIR, the user's temporary folder, somewhere else for one test.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace testsupport {

class ScopedTmpdir {
  public:
    // An absent value unsets TMPDIR.
    explicit ScopedTmpdir(const std::optional<std::string>& value) {
        if (const char* old = ::getenv("TMPDIR")) previous_ = old;
        set(value);
    }
    ~ScopedTmpdir() { set(previous_); }
    ScopedTmpdir(const ScopedTmpdir&) = delete;
    ScopedTmpdir& operator=(const ScopedTmpdir&) = delete;

  private:
    static void set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv("TMPDIR", value->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    std::optional<std::string> previous_;
};

}  // namespace testsupport
