#include "cmdhelper/CMDhelper.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "cmdhelper/TraceLine.h"
#include "exec/ProcessSpawn.h"
#include "foundation/FileManager.h"

using cmdhelper::ArgumentList;
using cmdhelper::argumentListText;
using cmdhelper::asciiArgumentVector;
using cmdhelper::writeTraceLine;
using foundation::fileExistsAtPath;

namespace {

constexpr std::string_view kRunCMDAsRootWithArgs = "-[CMDhelper runCMDAsRoot:withArgs:]";
constexpr std::string_view kRunCMDWithArgs = "-[CMDhelper runCMD:withArgs:]";
constexpr std::string_view kMoveFromTo = "-[CMDhelper moveFrom:to:]";
constexpr std::string_view kCopyFromToDir = "-[CMDhelper copyFrom:toDir:]";

// A command as a "%s" value: a null command reads "(null)", as printf writes it.
std::string commandText(const char* command) { return command != nullptr ? command : "(null)"; }

// Reads `stream` to its end in pieces of at most 9 bytes (a 10-byte fgets buffer), each appended
// as a C string.
std::string readInPieces(std::FILE* stream) {
    std::string output;
    char buffer[10];
    while (std::fgets(buffer, sizeof buffer, stream) != nullptr) output += buffer;
    return output;
}

void waitFor(pid_t pid) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// An authorization reference that lives for one administrator run.
class ScopedAuthorizationRef {
  public:
    explicit ScopedAuthorizationRef(exec::AuthorizationServices& services)
        : services_(services), created_(services.create(&ref_) == exec::errAuthorizationSuccess) {}
    ~ScopedAuthorizationRef() {
        if (created_) services_.free(ref_, exec::kAuthorizationFlagDefaults);
    }
    ScopedAuthorizationRef(const ScopedAuthorizationRef&) = delete;
    ScopedAuthorizationRef& operator=(const ScopedAuthorizationRef&) = delete;

    bool isValid() const { return created_; }
    exec::AuthorizationRef get() const { return ref_; }

  private:
    exec::AuthorizationServices& services_;
    exec::AuthorizationRef ref_ = nullptr;
    bool created_;
};

// The tool's arguments, led by "-R" when the change is to reach everything under the path.
ArgumentList withRecursion(bool recursive, std::vector<std::string> arguments) {
    if (recursive) arguments.insert(arguments.begin(), "-R");
    return arguments;
}

}  // namespace

CMDhelper::CMDhelper(exec::AuthorizationServices& authorization) : authorization_(authorization) {}

bool CMDhelper::deleteFile(const std::string& path) {
    if (!fileExistsAtPath(path)) return true;
    runCMDWithArgs("/bin/rm", ArgumentList{{"-rf", path}});
    return !fileExistsAtPath(path);
}

bool CMDhelper::makeDir(const std::string& path) {
    if (fileExistsAtPath(path)) return true;
    const bool ran = runCMDWithArgs("/bin/mkdir", ArgumentList{{"-p", path}}).has_value();
    return fileExistsAtPath(path) && ran;
}

bool CMDhelper::setOwnerAndGroupOnPathRecursivly(const std::string& owner, const std::string& group,
                                                 const std::string& path, bool recursive) {
    return runCMDWithArgs("/usr/sbin/chown", withRecursion(recursive, {owner + ":" + group, path}))
        .has_value();
}

bool CMDhelper::setPermissionsOnPathRecursivly(const std::string& permissions,
                                               const std::string& path, bool recursive) {
    return runCMDWithArgs("/bin/chmod", withRecursion(recursive, {permissions, path})).has_value();
}

std::optional<std::string> CMDhelper::runCMDAsRootWithArgs(const char* command,
                                                           const ArgumentList& args) {
    const ScopedAuthorizationRef authorization(authorization_);
    const auto vector = asciiArgumentVector(args);
    writeTraceLine(kRunCMDAsRootWithArgs, "Executing " + commandText(command) +
                                              " as root with args " + argumentListText(args));
    // Nothing may run without a valid reference, nor with fewer arguments than it was given.
    if (!authorization.isValid() || !vector) return std::nullopt;

    std::FILE* stream = nullptr;
    const exec::OSStatus status = authorization_.executeWithPrivileges(
        authorization.get(), command, exec::kAuthorizationFlagDefaults, vector->data(), &stream);
    if (status != exec::errAuthorizationSuccess) {
        if (stream != nullptr) std::fclose(stream);
        return std::nullopt;
    }
    std::string output = stream != nullptr ? readInPieces(stream) : std::string();
    writeTraceLine(kRunCMDAsRootWithArgs,
                   "RunCMD: " + commandText(command) + " returned " + output);
    if (stream != nullptr) std::fclose(stream);
    return output;
}

std::optional<std::string> CMDhelper::runCMDAsUserWithArgs(const char* command,
                                                           const ArgumentList& args) {
    const auto vector = asciiArgumentVector(args);
    if (!vector) return std::nullopt;
    const auto child = exec::spawnChildWithOutputPipe(command, vector->data());
    if (!child) return std::nullopt;

    std::optional<std::string> output;
    if (std::FILE* stream = ::fdopen(child->outputFd, "r")) {
        output = readInPieces(stream);
        std::fclose(stream);
    } else {
        ::close(child->outputFd);
    }
    waitFor(child->pid);
    return output;
}

std::optional<std::string> CMDhelper::runCMDWithArgs(const char* command,
                                                     const ArgumentList& args) {
    auto output =
        ::getuid() == 0 ? runCMDAsUserWithArgs(command, args) : runCMDAsRootWithArgs(command, args);
    writeTraceLine(kRunCMDWithArgs,
                   "RunCMD " + commandText(command) + " arguments: " + argumentListText(args));
    return output;
}

bool CMDhelper::moveFromTo(const std::string& source, const std::string& destination) {
    if (!fileExistsAtPath(source)) return false;
    runCMDWithArgs("/bin/mv", ArgumentList{{"-f", source, destination}});
    const bool moved = fileExistsAtPath(destination);
    if (moved) {
        writeTraceLine(kMoveFromTo, "Move from " + source + " to " + destination + " succeded");
    } else {
        writeTraceLine(kMoveFromTo, "Move from " + source + " to " + destination + " failed");
    }
    return moved;
}

bool CMDhelper::copyFromToDir(const std::string& source, const std::string& destination) {
    if (!fileExistsAtPath(source)) return false;
    const bool ran =
        runCMDWithArgs("/bin/cp", ArgumentList{{"-rf", source, destination}}).has_value();
    const bool copied = fileExistsAtPath(destination) && ran;
    if (copied) {
        writeTraceLine(kCopyFromToDir, "Copy from " + source + " to " + destination + " succeded");
    } else {
        writeTraceLine(kCopyFromToDir, "Copy from " + source + " to " + destination + " failed");
    }
    return copied;
}
