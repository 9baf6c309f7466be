// The three authorization calls through which everything runs with administrator rights.
#pragma once

#include <cstdint>
#include <cstdio>

namespace exec {

using OSStatus = std::int32_t;
using AuthorizationFlags = std::uint32_t;

inline constexpr AuthorizationFlags kAuthorizationFlagDefaults = 0;
inline constexpr AuthorizationFlags kAuthorizationFlagDestroyRights = 8;

inline constexpr OSStatus errAuthorizationSuccess = 0;
inline constexpr OSStatus errAuthorizationInvalidRef = -60002;
inline constexpr OSStatus errAuthorizationDenied = -60005;
inline constexpr OSStatus errAuthorizationCanceled = -60006;
inline constexpr OSStatus errAuthorizationInternal = -60008;
inline constexpr OSStatus errAuthorizationToolExecuteFailure = -60031;

struct AuthorizationOpaqueRef;
using AuthorizationRef = AuthorizationOpaqueRef*;

// Mirrors AuthorizationCreate, AuthorizationExecuteWithPrivileges and AuthorizationFree of the
// Mac's Security framework: the reference holds no right until a tool is run through it.
class AuthorizationServices {
  public:
    virtual ~AuthorizationServices() = default;

    // AuthorizationCreate with no rights, no environment and default flags; asks nothing.
    virtual OSStatus create(AuthorizationRef* authorization) = 0;

    // Runs `pathToTool` as the superuser with `arguments` (a null-terminated vector that does not
    // hold the tool's own name). On success *communicationsPipe is a stream of the tool's standard
    // output, which the caller reads to its end and fcloses. Never waits for the tool's exit.
    virtual OSStatus executeWithPrivileges(AuthorizationRef authorization, const char* pathToTool,
                                           AuthorizationFlags options, char* const* arguments,
                                           std::FILE** communicationsPipe) = 0;

    virtual OSStatus free(AuthorizationRef authorization, AuthorizationFlags flags) = 0;
};

}  // namespace exec
