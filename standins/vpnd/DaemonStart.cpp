#include "standins/vpnd/DaemonStart.h"

#include "standins/vpnd/ConfigurationError.h"
#include "standins/vpnd/KeyPathReader.h"
#include "standins/vpnd/VpnAccount.h"

namespace vpnd {

DaemonStart prepareDaemonStart(const DaemonFiles& files) {
    DaemonStart start;
    start.logFile = files.defaultLog;
    try {
        const auto root = KeyPathReader::readRoot(files.configuration);
        start.logFile = logFileNamedIn(root).value_or(files.defaultLog);
        auto services = servedServices(root, files.configuration);
        start.served = Served{std::move(services), vpnAccountName(files.users, files.chapSecrets)};
    } catch (const ConfigurationError& error) {
        start.refusal = error.what();
    }
    return start;
}

}  // namespace vpnd
