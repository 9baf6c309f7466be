// Points TMPDIR, the user's temporary folder, somewhere else for one test.
#pragma once

#include <optional>
#include <string>

#include "tests/support/ScopedEnvironmentVariable.h"

namespace testsupport {

class ScopedTmpdir : public ScopedEnvironmentVariable {
  public:
    // An absent value unsets TMPDIR.
    explicit ScopedTmpdir(const std::optional<std::string>& value)
        : ScopedEnvironmentVariable("TMPDIR", value) {}
};

}  // namespace testsupport
