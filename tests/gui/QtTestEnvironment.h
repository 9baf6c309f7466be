// What the GUI tests share: the offscreen application, the built bundle, and a scoped environment
// variable.
#pragma once

#include <QByteArray>

#include <optional>
#include <string>

#include "foundation/Bundle.h"

namespace guitest {

// The bundle built beside the tests: its Resources folder holds the layout and the pictures.
foundation::Bundle builtBundle();

// Sets (or, with nullopt, unsets) an environment variable while it lives.
class ScopedEnvironmentVariable {
  public:
    ScopedEnvironmentVariable(const char* name, const std::optional<std::string>& value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

  private:
    const char* name_;
    std::optional<QByteArray> previous_;
};

}  // namespace guitest
