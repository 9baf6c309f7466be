/*
 * Stands in for the authorization services without starting a process. The recording double stores
 * each attempted run, checks the reference, then turns the responder's reply into a status or a
 * readable stream; the refusing double counts attempts and cancels each one. Both issue and
 * release references through an AuthorizationRefs of their own, so a recorded run succeeds only
 * between create and free of its reference.
 */
#include "exec/auth/RecordingAuthorization.h"

namespace exec {

RecordingAuthorization::RecordingAuthorization(Responder responder)
    : responder_(std::move(responder)) {}

OSStatus RecordingAuthorization::create(AuthorizationRef* authorization) {
    ++createCount_;
    *authorization = refs_.issue();
    return errAuthorizationSuccess;
}

OSStatus RecordingAuthorization::executeWithPrivileges(AuthorizationRef authorization,
                                                       const char* pathToTool, AuthorizationFlags,
                                                       char* const* arguments,
                                                       std::FILE** communicationsPipe) {
    // A null tool path is recorded as an empty string, because std::string cannot be built from
    // null.
    Invocation invocation{authorization, pathToTool != nullptr ? pathToTool : "", {}};
    for (char* const* argument = arguments; argument != nullptr && *argument != nullptr;
         ++argument) {
        invocation.arguments.emplace_back(*argument);
    }
    // Recorded before the reference is checked, so a run through a dead reference still shows in
    // invocations(), although the responder is not asked about it.
    invocations_.push_back(invocation);
    if (!refs_.isLive(authorization)) return errAuthorizationInvalidRef;

    const Reply reply = responder_ ? responder_(invocation) : Reply{};
    if (reply.status != errAuthorizationSuccess) return reply.status;
    // The output goes through a temporary file, rewound so that reading starts at its first byte.
    // Nothing here closes the stream; that falls to the caller.
    std::FILE* stream = std::tmpfile();
    if (stream == nullptr) return errAuthorizationToolExecuteFailure;
    std::fwrite(reply.output.data(), 1, reply.output.size(), stream);
    std::rewind(stream);
    *communicationsPipe = stream;
    return errAuthorizationSuccess;
}

OSStatus RecordingAuthorization::free(AuthorizationRef authorization, AuthorizationFlags flags) {
    // Kept even when the release below fails, so freeFlags() has one entry per call.
    freeFlags_.push_back(flags);
    return refs_.release(authorization) ? errAuthorizationSuccess : errAuthorizationInvalidRef;
}

std::vector<std::string> RecordingAuthorization::shellLines() const {
    std::vector<std::string> lines;
    for (const Invocation& invocation : invocations_) {
        if (invocation.tool == "/bin/sh" && invocation.arguments.size() == 2 &&
            invocation.arguments[0] == "-c") {
            lines.push_back(invocation.arguments[1]);
        }
    }
    return lines;
}

OSStatus RefusingAuthorization::create(AuthorizationRef* authorization) {
    *authorization = refs_.issue();
    return errAuthorizationSuccess;
}

OSStatus RefusingAuthorization::executeWithPrivileges(AuthorizationRef, const char*,
                                                      AuthorizationFlags, char* const*,
                                                      std::FILE**) {
    ++attempts_;
    return errAuthorizationCanceled;
}

OSStatus RefusingAuthorization::free(AuthorizationRef authorization, AuthorizationFlags) {
    return refs_.release(authorization) ? errAuthorizationSuccess : errAuthorizationInvalidRef;
}

}  // namespace exec
