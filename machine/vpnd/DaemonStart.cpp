#include "machine/vpnd/DaemonStart.h"

#include "machine/vpnd/ConfigurationError.h"
#include "machine/vpnd/KeyPathReader.h"
#include "machine/vpnd/VpnAccount.h"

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
