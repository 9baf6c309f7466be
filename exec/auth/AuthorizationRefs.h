// Issues and checks the authorization references of an AuthorizationServices implementation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>

#include "exec/auth/AuthorizationServices.h"

namespace exec {

// Each reference is a distinct live object until it is freed; a freed or foreign reference is
// invalid.
class AuthorizationRefs {
  public:
    AuthorizationRef issue();
    bool isLive(AuthorizationRef authorization) const;
    // False when the reference was not live.
    bool release(AuthorizationRef authorization);
    std::size_t liveCount() const { return live_.size(); }

  private:
    std::set<AuthorizationRef> live_;
    std::uintptr_t nextSerial_ = 1;
};

}  // namespace exec
