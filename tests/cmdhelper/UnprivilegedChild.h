// Runs part of a test in a child process that is not the superuser, or not wholly.
#pragma once

#include <sys/types.h>

#include <functional>

inline constexpr uid_t kNobody = 65534;

// Forks; the child drops to the user and group `nobody` (65534) when it runs as root, runs `body`
// and leaves. The body's EXPECT and ASSERT failures are printed by the child and fail the test
// in the parent. Whatever the body changes in memory stays in the child.
void inUnprivilegedChild(const std::function<void()>& body);

// The same with a child whose real and effective user ids are `real` and `effective`, as in a
// set-user-id program or one that set its effective id aside; its saved id stays 0. Only a
// process that runs as root can make such a child.
void inChildWithUserIds(uid_t real, uid_t effective, const std::function<void()>& body);
