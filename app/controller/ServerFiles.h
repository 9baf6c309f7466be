// The VPN server's files at their places on the Mac: those the controller installs from the form,
// with the owner and mode each needs, and the daemon's log.
#pragma once

#include <string>

// An installed file and how it gets there.
struct SystemFile {
    const char* folder;          // the destination of the install line, with its trailing slash
    const char* name;            // the file's name, in the staging folder as in `folder`
    const char* installCommand;  // the install tool and its options, e.g. "/bin/cp -f"
    const char* owner;           // owner and group for chown, e.g. "root:admin"
    const char* mode;            // for chmod, e.g. "640"

    std::string path() const { return std::string(folder) + name; }
};

// Read back with the user's rights, so readable by the administrators' group, and by them only:
// it holds the shared secret.
inline constexpr SystemFile kRemoteAccessServers{
    .folder = "/Library/Preferences/SystemConfiguration/",
    .name = "com.apple.RemoteAccessServers.plist",
    .installCommand = "/bin/mv -f",
    .owner = "root:admin",
    .mode = "640",
};

// Read back with the user's rights, so readable by the administrators' group, and by them only:
// it holds the password.
inline constexpr SystemFile kUsersPlist{
    .folder = "/etc/ppp/",
    .name = "users.plist",
    .installCommand = "/bin/cp -f",
    .owner = "root:admin",
    .mode = "640",
};

// Only pppd reads it, and it wants a secrets file that no one else may read.
inline constexpr SystemFile kChapSecrets{
    .folder = "/etc/ppp/",
    .name = "chap-secrets",
    .installCommand = "/bin/cp -f",
    .owner = "root:wheel",
    .mode = "600",
};

// The administrator's own names for the server, which vpnd adds to its certificate's: in vpnd's
// state folder, root's, and read back by the set-up sheet with the user's rights.
inline constexpr SystemFile kExtraServerNames{
    .folder = "/var/lib/vpnd/",
    .name = "server-names",
    .installCommand = "/bin/cp -f",
    .owner = "root:wheel",
    .mode = "644",
};

inline constexpr const char* kDaemonLogFile = "/var/log/ppp/vpnd.log";
