// Runs part of a test in a child process that is not the superuser.
#pragma once

#include <functional>

// Forks; the child drops to the user and group `nobody` (65534) when it runs as root, runs `body`
// and leaves. The body's EXPECT and ASSERT failures are printed by the child and fail the test
// in the parent. Whatever the body changes in memory stays in the child.
void inUnprivilegedChild(const std::function<void()>& body);
