// startup-items: run at boot, starts every startup item installed in "/Library/StartupItems/"
// by running its script with the argument "start". Exits 0 when every item started, 1 otherwise.
#include "machine/startup-items/StartItems.h"

int main() { return startup::startInstalledItems("/Library/StartupItems") == 0 ? 0 : 1; }
