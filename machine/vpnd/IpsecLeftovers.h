// The server's IPSec security associations and policies in the kernel (those of L2TP, udp/1701),
// removed when it stops and, at a start, those a killed server left with their keys.
#pragma once

#include <set>
#include <string>

namespace vpnd {

// The request ids of the server's entries, from the one-line listings of "ip -o xfrm policy
// list" and "ip -o xfrm state list nokeys": those of the policies and states whose selector is
// udp with port 1701 at either end.
std::set<unsigned long> serverRequestIds(const std::string& policies, const std::string& states);

// Removes every state with one of those request ids and every policy on udp/1701.
void removeServerIpsecEntries();

}  // namespace vpnd
