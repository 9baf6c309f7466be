// The daemon's checks and refusals on files named on the command line, so that the host tests can
// start it without the system's paths: probe CONFIGURATION USERS CHAP-SECRETS DEFAULT-LOG. Serving
// for real belongs inside a sandbox machine (SandboxTest): a start that is not refused here, as
// when a check is lost, fails at its runtime folder, which cannot be made under /dev/null, before
// it changes anything on this host.
#include <sysexits.h>

#include <string>

#include "machine/vpnd/RunDaemon.h"

int main(int argc, char** argv) {
    if (argc != 5) return EX_USAGE;
    return vpnd::runDaemon({argv[1], argv[2], argv[3], argv[4], "/dev/null/vpnd-probe.run",
                            "/dev/null/vpnd-probe.state"});
}
