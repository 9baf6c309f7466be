// Runs a program with superuser rights, and six file operations built on it.
#pragma once

#include <optional>
#include <string>

#include "cmdhelper/ArgumentList.h"
#include "exec/auth/AuthorizationServices.h"

// A stand-alone helper: it keeps nothing between calls and shares nothing with the rest of the
// application. Every run writes trace lines to the system log.
class CMDhelper {
  public:
    // Administrator runs go through `authorization`, with a new reference for each run.
    explicit CMDhelper(exec::AuthorizationServices& authorization);

    // True when `path` is absent before "/bin/rm -rf" runs or absent after it.
    bool deleteFile(const std::string& path);
    // True when `path` exists already, or exists after "/bin/mkdir -p" ran.
    bool makeDir(const std::string& path);
    // "/usr/sbin/chown [-R] owner:group path"; true when the tool was started.
    bool setOwnerAndGroupOnPathRecursivly(const std::string& owner, const std::string& group,
                                          const std::string& path, bool recursive);
    // "/bin/chmod [-R] permissions path"; true when the tool was started.
    bool setPermissionsOnPathRecursivly(const std::string& permissions, const std::string& path,
                                        bool recursive);

    // Runs `command` (an absolute path) through the authorization services and returns its
    // standard output; nullopt when the run was refused or could not start.
    std::optional<std::string> runCMDAsRootWithArgs(const char* command,
                                                    const cmdhelper::ArgumentList& args);
    // Runs `command` directly, with the rights of this process, and waits for it; nullopt when it
    // cannot be started.
    std::optional<std::string> runCMDAsUserWithArgs(const char* command,
                                                    const cmdhelper::ArgumentList& args);
    // Runs `command` with superuser rights: directly when this process runs as root, through the
    // authorization services otherwise.
    std::optional<std::string> runCMDWithArgs(const char* command,
                                              const cmdhelper::ArgumentList& args);

    // False when `source` is absent; else true when `destination` exists after "/bin/mv -f".
    bool moveFromTo(const std::string& source, const std::string& destination);
    // False when `source` is absent; else true when "/bin/cp -rf" was started and `destination`
    // exists afterwards.
    bool copyFromToDir(const std::string& source, const std::string& destination);

  protected:
    // Declared with the class; no operation reads or writes them.
    std::string extensionsDirectory;
    void* sender = nullptr;  // an object of any class
    std::string sourcePath;

  private:
    exec::AuthorizationServices& authorization_;
};
