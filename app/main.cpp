// The process entry: hands its arguments to the application main and exits with its result.
#include "app/toolkit/qt/ApplicationMain.h"

int main(int argc, char** argv) { return toolkit::applicationMain(argc, argv); }
