// The remote-access configuration tree: built from the six settings, and the six read back from it.
#pragma once

#include <optional>
#include <string>

#include "foundation/PropertyList.h"

// The six settings of the form that the configuration holds, each as `Text`.
template <class Text>
struct RemoteAccessFields {
    Text startAddress;
    Text endAddress;
    Text primaryDNS;
    Text secondaryDNS;
    Text searchDomain;
    Text sharedSecret;

    bool operator==(const RemoteAccessFields&) const = default;
};

// The texts of the form, to be written.
using RemoteAccessSettings = RemoteAccessFields<std::string>;

// What a configuration file yields: a setting is absent when its value is missing, of another kind,
// or beyond the end of its array.
using FoundRemoteAccessSettings = RemoteAccessFields<std::optional<std::string>>;

// The whole file: the L2TP-over-IPSec and PPTP services side by side, sharing equal DNS, IPv4 and
// Server dictionaries; every number an integer.
foundation::PlistValue remoteAccessServersTree(const RemoteAccessSettings& settings);

// The six settings as the L2TP service of `root` holds them; nothing else of the file is read. The
// search domain is the empty string when the service offers none.
FoundRemoteAccessSettings readRemoteAccessSettings(const foundation::PlistValue::Dictionary& root);
