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
        VpnAccount account = vpnAccount(files.users, files.chapSecrets);
        start.served =
            Served{std::move(services), std::move(account.name), std::move(account.password)};
    } catch (const ConfigurationError& error) {
        start.refusal = error.what();
    }
    return start;
}

}  // namespace vpnd
