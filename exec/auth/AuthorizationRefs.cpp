#include "exec/auth/AuthorizationRefs.h"

namespace exec {

AuthorizationRef AuthorizationRefs::issue() {
    // The reference is an opaque token, never dereferenced: a serial number is enough.
    const auto authorization = reinterpret_cast<AuthorizationRef>(nextSerial_++);
    live_.insert(authorization);
    return authorization;
}

bool AuthorizationRefs::isLive(AuthorizationRef authorization) const {
    return live_.contains(authorization);
}

bool AuthorizationRefs::release(AuthorizationRef authorization) {
    return live_.erase(authorization) == 1;
}

}  // namespace exec
