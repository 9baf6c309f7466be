// Puts the privileged helper's own process state back to the machine's defaults, for every tool
// it starts to inherit.
#pragma once

namespace exec::helper {

// The helper is started by the application and would hand its tools whatever the application
// was given or chose: a umask of 000 makes root's files writable by everyone, a small file size
// limit cuts a system file short. So: umask 022, the resource limits of the machine's init (those
// of every process the system starts), nice 0 and the normal scheduling class. What cannot be
// set is left as it was.
void takeTheMachinesDefaults();

}  // namespace exec::helper
