// What the daemon learns from its files before it starts: where it logs, and what it serves or
// why it refuses to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "machine/vpnd/ServerConfiguration.h"

namespace vpnd {

struct DaemonFiles {
    std::string configuration;  // the remote-access configuration
    std::string users;          // the PPP users property list
    std::string chapSecrets;    // the PPP CHAP secrets
    std::string defaultLog;     // the log when the configuration names none (or cannot be read)
    std::string runtimeFolder;  // made root only while serving, for the daemons' files
    std::string stateFolder;    // kept between starts: IKEv2's certificate authority and server
                                // certificate
};

struct Served {
    std::vector<ServedService> services;
    std::string accountName;
    std::string accountPassword;  // for charon's EAP-MSCHAPv2 secret only
};

struct DaemonStart {
    std::string logFile;
    std::optional<Served> served;  // absent when the daemon refuses to start
    std::string refusal;           // why, when `served` is absent; never holds a secret
};

DaemonStart prepareDaemonStart(const DaemonFiles& files);

}  // namespace vpnd
