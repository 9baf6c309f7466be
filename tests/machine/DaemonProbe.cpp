// The daemon's checks and refusals on files named on the command line, so that the host tests can
// start it without the system's paths: probe CONFIGURATION USERS CHAP-SECRETS DEFAULT-LOG. A start
// that is not refused serves for real: that belongs inside a sandbox machine (SandboxTest).
#include <sysexits.h>

#include <string>

#include "machine/vpnd/RunDaemon.h"

int main(int argc, char** argv) {
    if (argc != 5) return EX_USAGE;
    return vpnd::runDaemon({argv[1], argv[2], argv[3], argv[4], std::string(argv[4]) + ".run",
                            std::string(argv[4]) + ".state"});
}
