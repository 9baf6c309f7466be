// The process entry: hands its arguments to the application main and exits with its result.
#include <sys/prctl.h>

#include "app/toolkit/qt/ApplicationMain.h"

namespace {

// Before anything else of the program runs: a process that is not dumpable cannot be traced, nor
// its memory read, nor its descriptors copied (pidfd_getfd) by any other process of its user, so
// the privileged helper's channel and the typed password stay the application's own.
[[gnu::constructor(101)]] void closeToOtherProcesses() { ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

}  // namespace

int main(int argc, char** argv) { return toolkit::applicationMain(argc, argv); }
