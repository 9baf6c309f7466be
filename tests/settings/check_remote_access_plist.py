#!/usr/bin/env python3
"""Reads a remote-access configuration file with plistlib, an XML reader of its own, and compares
it, kinds and array order included, with the file that the six settings given after its path must
make. Prints OK, or the first difference."""
import plistlib
import sys


def expected_tree(start, end, primary, secondary, domain, secret):
    dns = {
        "OfferedServerAddresses": [primary, secondary],
        "OfferedSearchDomains": [domain] if domain else [],
    }
    ipv4 = {"ConfigMethod": "Manual", "DestAddressRanges": [start, end]}
    server = {"Logfile": "/var/log/ppp/vpnd.log", "MaximumSessions": 128, "VerboseLogging": 1}
    l2tp_ppp = {
        "AuthenticatorProtocol": ["MSCHAP2"],
        "LCPEchoEnabled": 1,
        "LCPEchoFailure": 5,
        "LCPEchoInterval": 60,
        "Logfile": "/var/log/ppp/vpnd.log",
        "VerboseLogging": 1,
    }
    pptp_ppp = {
        "AuthenticatorProtocol": ["MSCHAP2"],
        "CCPEnabled": 1,
        "CCPProtocols": ["MPPE"],
        "LCPEchoEnabled": 1,
        "LCPEchoFailure": 5,
        "LCPEchoInterval": 60,
        "Logfile": "/var/log/ppp/vpnd.log",
        "MPPEKeySize128": 1,
        "MPPEKeySize40": 0,
        "VerboseLogging": 1,
    }
    return {
        "ActiveServers": ["com.apple.ppp.pptp", "com.apple.ppp.l2tp"],
        "Servers": {
            "com.apple.ppp.l2tp": {
                "DNS": dns,
                "IPv4": ipv4,
                "Interface": {"SubType": "L2TP", "Type": "PPP"},
                "PPP": l2tp_ppp,
                "Server": server,
                "L2TP": {"Transport": "IPSec", "IPSecSharedSecret": secret},
            },
            "com.apple.ppp.pptp": {
                "DNS": dns,
                "IPv4": ipv4,
                "Interface": {"SubType": "PPTP", "Type": "PPP"},
                "PPP": pptp_ppp,
                "Server": server,
            },
        },
    }


def difference(path, got, want):
    """The first place where got and want differ, kinds included (a boolean is no integer)."""
    if type(got) is not type(want):
        return f"{path}: {type(got).__name__} {got!r} instead of {type(want).__name__} {want!r}"
    if isinstance(want, dict):
        if sorted(got) != sorted(want):
            return f"{path}: keys {sorted(got)} instead of {sorted(want)}"
        for key in want:
            found = difference(f"{path}/{key}", got[key], want[key])
            if found:
                return found
    elif isinstance(want, list):
        if len(got) != len(want):
            return f"{path}: {len(got)} elements instead of {len(want)}"
        for index, (got_element, want_element) in enumerate(zip(got, want)):
            found = difference(f"{path}[{index}]", got_element, want_element)
            if found:
                return found
    elif got != want:
        return f"{path}: {got!r} instead of {want!r}"
    return None


def main():
    path, *settings = sys.argv[1:]
    with open(path, "rb") as file:
        tree = plistlib.load(file, fmt=plistlib.FMT_XML)
    print(difference("", tree, expected_tree(*settings)) or "OK")


main()
