#include "exec/auth/DirectAuthorization.h"

#include <unistd.h>

#include "exec/ProcessSpawn.h"

namespace exec {

OSStatus DirectAuthorization::create(AuthorizationRef* authorization) {
    *authorization = refs_.issue();
    return errAuthorizationSuccess;
}

OSStatus DirectAuthorization::executeWithPrivileges(AuthorizationRef authorization,
                                                    const char* pathToTool, AuthorizationFlags,
                                                    char* const* arguments,
                                                    std::FILE** communicationsPipe) {
    if (!refs_.isLive(authorization) || pathToTool == nullptr) return errAuthorizationInvalidRef;
    if (::geteuid() != 0) return errAuthorizationDenied;
    const auto output = spawnOrphanWithOutputPipe(pathToTool, arguments);
    if (!output) return errAuthorizationToolExecuteFailure;
    *communicationsPipe = ::fdopen(*output, "r");
    if (*communicationsPipe == nullptr) {
        ::close(*output);
        return errAuthorizationToolExecuteFailure;
    }
    return errAuthorizationSuccess;
}

OSStatus DirectAuthorization::free(AuthorizationRef authorization, AuthorizationFlags) {
    return refs_.release(authorization) ? errAuthorizationSuccess : errAuthorizationInvalidRef;
}

}  // namespace exec
