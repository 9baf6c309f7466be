// Authorization for a process of the logged-in user, through polkit: each reference's right is
// held by a privileged helper started through pkexec at the reference's first run.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "exec/auth/AuthenticationAgent.h"
#include "exec/auth/AuthorizationRefs.h"
#include "exec/auth/AuthorizationServices.h"

namespace exec {

struct PrivilegedHelperCommand {
    std::string pkexec = "/usr/bin/pkexec";
    // The path that the helper's polkit action names; nothing else runs under that action.
    std::string helper = "/usr/libexec/vpn-quillon/privileged-helper";
};

// The first run through a reference starts pkexec as a direct child of this process (pkexec
// authorizes its parent), with one end of a new socket pair as its standard input and output;
// `agent` shows the administrator dialog meanwhile. Once authorized, pkexec becomes the helper,
// which answers each later run through that reference with the tool's output, asking nothing.
// Freeing the reference closes the channel, which ends the helper and the right with it; so does
// the end of this process. Cancel gives errAuthorizationCanceled, a refusal
// errAuthorizationDenied; when polkit cannot be asked at all, the agent tells the user why and
// the status is errAuthorizationInternal.
class PolkitAuthorization final : public AuthorizationServices {
  public:
    explicit PolkitAuthorization(AuthenticationAgent& agent, PrivilegedHelperCommand command = {});
    ~PolkitAuthorization() override;
    PolkitAuthorization(const PolkitAuthorization&) = delete;
    PolkitAuthorization& operator=(const PolkitAuthorization&) = delete;

    OSStatus create(AuthorizationRef* authorization) override;
    OSStatus executeWithPrivileges(AuthorizationRef authorization, const char* pathToTool,
                                   AuthorizationFlags options, char* const* arguments,
                                   std::FILE** communicationsPipe) override;
    OSStatus free(AuthorizationRef authorization, AuthorizationFlags flags) override;

  private:
    struct Helper {
        int channel;  // this process's end, close-on-exec
        pid_t pid;
    };

    OSStatus startHelper(AuthorizationRef authorization);
    // The tool's output stream, or nullopt when the helper's channel has broken.
    std::optional<OSStatus> runThroughHelper(const Helper& helper,
                                             const std::vector<std::string>& toolAndArguments,
                                             std::FILE** communicationsPipe);
    void endHelper(AuthorizationRef authorization);

    AuthenticationAgent& agent_;
    PrivilegedHelperCommand command_;
    AuthorizationRefs refs_;
    std::map<AuthorizationRef, Helper> helpers_;
};

}  // namespace exec
