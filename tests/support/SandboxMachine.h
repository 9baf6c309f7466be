// The guard of the tests that change system folders: they may run only inside a sandbox machine.
#pragma once

#include <gtest/gtest.h>

#include "foundation/FileContents.h"

namespace testsupport {

// Success inside a machine of scripts/sandbox, whose process 1 is the machine's own init.
inline ::testing::AssertionResult insideSandboxMachine() {
    if (foundation::contentsOfFile("/proc/1/comm") == "sandbox-init\n") {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "this test changes system folders: it runs only inside a sandbox machine "
              "(scripts/sandboxed-gtest)";
}

}  // namespace testsupport
