// How test messages show the six settings read from a remote-access configuration file.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "app/controller/RemoteAccessServers.h"

inline void PrintTo(const FoundRemoteAccessSettings& found, std::ostream* out) {
    *out << "{" << ::testing::PrintToString(found.startAddress) << ", "
         << ::testing::PrintToString(found.endAddress) << ", "
         << ::testing::PrintToString(found.primaryDNS) << ", "
         << ::testing::PrintToString(found.secondaryDNS) << ", "
         << ::testing::PrintToString(found.searchDomain) << ", "
         << ::testing::PrintToString(found.sharedSecret) << "}";
}
