// Who is connected: pppd's ip-up and ip-down hooks send one record per client session to the
// daemon, which writes it into its log as a "session up: ..." or "session down: ..." line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "machine/vpnd/RuntimeLayout.h"

namespace vpnd {

// The hook script pppd runs (ip-up-script / ip-down-script) for `service` ("L2TP" or "PPTP")
// and `event` ("up" or "down"). It writes "EVENT SERVICE INTERFACE CLIENT ADDRESS ACCOUNT\n"
// into the sessions FIFO, the account (pppd's PEERNAME) in hexadecimal so that no byte of it can
// break the record, "-" for none.
std::string sessionHookScript(const RuntimeLayout& layout, std::string_view event,
                              std::string_view service);

// The hook charon runs (the child's updown) as each IKEv2 client's tunnel comes up and goes
// down: it writes a record as pppd's hooks do, its interface "ikev2-" and the IKE SA's number,
// its account `account` or, when absent, the word "psk" for a client of the shared secret.
std::string ikev2UpdownScript(const RuntimeLayout& layout,
                              const std::optional<std::string>& account);

// The log line of one record, or nullopt when it is not one the hooks write:
// session up: interface=ppp0 service=L2TP client=192.0.2.10 address=10.0.0.20 account="alice"
std::optional<std::string> sessionLine(std::string_view record);

// The account as one double-quoted word: \" and \\, bytes below 0x20 and 0x7f as a backslash and
// three octal digits, every other byte as it is.
std::string quotedAccount(std::string_view account);

}  // namespace vpnd
