// Whether a process that the daemon query lists is the VPN daemon itself.
#pragma once

#include <string_view>

// The daemon is a live process of root's (real, effective, saved and file-system user ids all 0)
// running /usr/sbin/vpnd. Any user can name a process "vpnd"; only root can start one of root's,
// so a plain user's namesake never counts. Which program a process of root's runs can be read
// (its /proc exe link) only with root's rights: without them, the program root started it as
// (the first word of its command line) stands in. An ended daemon counts while its guardian, a
// process of root's running /usr/sbin/vpnd, has yet to reap it.
bool isRootsDaemonProcess(std::string_view processId);
