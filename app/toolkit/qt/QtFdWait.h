// Serves Qt's event loop, but no user input to the window, until a descriptor is readable.
#pragma once

namespace toolkit {

// Dialogs opened meanwhile (the administrator dialog) take input as usual.
void waitUntilReadableServingQt(int fd);

}  // namespace toolkit
