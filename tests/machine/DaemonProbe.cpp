// The daemon's whole run on files named on the command line, so that the host tests can start it
// without the system's paths: probe CONFIGURATION USERS CHAP-SECRETS DEFAULT-LOG.
#include <sysexits.h>

#include "machine/vpnd/RunDaemon.h"

int main(int argc, char** argv) {
    if (argc != 5) return EX_USAGE;
    return vpnd::runDaemon({argv[1], argv[2], argv[3], argv[4]});
}
