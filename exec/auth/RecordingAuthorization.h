// Test doubles of the authorization services, which run nothing: one records every privileged run
// and answers it from a script, the other refuses every run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "exec/auth/AuthorizationRefs.h"
#include "exec/auth/AuthorizationServices.h"

namespace exec {

class RecordingAuthorization final : public AuthorizationServices {
  public:
    struct Invocation {
        AuthorizationRef authorization;
        std::string tool;
        std::vector<std::string> arguments;
    };
    struct Reply {
        OSStatus status = errAuthorizationSuccess;
        std::string output;  // what the tool "wrote" to its standard output
    };
    using Responder = std::function<Reply(const Invocation&)>;

    // Without a responder every run succeeds and writes nothing.
    explicit RecordingAuthorization(Responder responder = {});

    OSStatus create(AuthorizationRef* authorization) override;
    OSStatus executeWithPrivileges(AuthorizationRef authorization, const char* pathToTool,
                                   AuthorizationFlags options, char* const* arguments,
                                   std::FILE** communicationsPipe) override;
    OSStatus free(AuthorizationRef authorization, AuthorizationFlags flags) override;

    void setResponder(Responder responder) { responder_ = std::move(responder); }

    const std::vector<Invocation>& invocations() const { return invocations_; }
    // The shell lines of the recorded "/bin/sh -c LINE" runs, in order.
    std::vector<std::string> shellLines() const;
    int createCount() const { return createCount_; }
    const std::vector<AuthorizationFlags>& freeFlags() const { return freeFlags_; }
    std::size_t liveReferences() const { return refs_.liveCount(); }

  private:
    Responder responder_;
    AuthorizationRefs refs_;
    std::vector<Invocation> invocations_;
    std::vector<AuthorizationFlags> freeFlags_;
    int createCount_ = 0;
};

// Test double: every privileged run is refused, as when the administrator dialog is dismissed.
class RefusingAuthorization final : public AuthorizationServices {
  public:
    OSStatus create(AuthorizationRef* authorization) override;
    OSStatus executeWithPrivileges(AuthorizationRef authorization, const char* pathToTool,
                                   AuthorizationFlags options, char* const* arguments,
                                   std::FILE** communicationsPipe) override;
    OSStatus free(AuthorizationRef authorization, AuthorizationFlags flags) override;

    int attempts() const { return attempts_; }

  private:
    AuthorizationRefs refs_;
    int attempts_ = 0;
};

}  // namespace exec
