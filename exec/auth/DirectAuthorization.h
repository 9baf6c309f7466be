// Authorization for a process that already runs as root: tools are started directly.
#pragma once

#include "exec/auth/AuthorizationRefs.h"
#include "exec/auth/AuthorizationServices.h"

namespace exec {

class DirectAuthorization final : public AuthorizationServices {
  public:
    OSStatus create(AuthorizationRef* authorization) override;
    OSStatus executeWithPrivileges(AuthorizationRef authorization, const char* pathToTool,
                                   AuthorizationFlags options, char* const* arguments,
                                   std::FILE** communicationsPipe) override;
    OSStatus free(AuthorizationRef authorization, AuthorizationFlags flags) override;

  private:
    AuthorizationRefs refs_;
};

}  // namespace exec
