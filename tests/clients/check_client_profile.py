#!/usr/bin/env python3
"""Reads a client profile with plistlib and checks it against the keys and kinds that Apple's
Configuration Profile Reference gives a configuration profile and its L2TP VPN payload
(com.apple.vpn.managed), and the texts against those given after the path, each as hex of its
UTF-8 bytes after an "=": name, server address, account, password ("-" when the profile must hold none),
shared secret. Prints OK, or what is wrong."""
import plistlib
import sys
import uuid

# Every key the profile may hold, with its kind; True marks the keys that must be there.
PROFILE_KEYS = {
    "PayloadType": (str, True),
    "PayloadVersion": (int, True),
    "PayloadIdentifier": (str, True),
    "PayloadUUID": (str, True),
    "PayloadDisplayName": (str, False),
    "PayloadContent": (list, True),
}
VPN_KEYS = {
    "PayloadType": (str, True),
    "PayloadVersion": (int, True),
    "PayloadIdentifier": (str, True),
    "PayloadUUID": (str, True),
    "PayloadDisplayName": (str, False),
    "UserDefinedName": (str, True),
    "VPNType": (str, True),
    "PPP": (dict, True),
    "IPSec": (dict, True),
    "IPv4": (dict, False),
}
PPP_KEYS = {"AuthName": (str, True), "AuthPassword": (str, False), "CommRemoteAddress": (str, True)}
IPSEC_KEYS = {
    "AuthenticationMethod": (str, True),
    "LocalIdentifierType": (str, True),
    "SharedSecret": (bytes, True),
}
IPV4_KEYS = {"OverridePrimary": (int, True)}


def check_keys(where, dictionary, keys):
    if type(dictionary) is not dict:
        raise ValueError(f"{where} is a {type(dictionary).__name__}, not a dictionary")
    for key in dictionary:
        if key not in keys:
            raise ValueError(f"{where} holds the unexpected key {key}")
    for key, (kind, required) in keys.items():
        if key not in dictionary:
            if required:
                raise ValueError(f"{where} lacks {key}")
            continue
        # bool is a subclass of int in Python: an integer must not be a boolean.
        if type(dictionary[key]) is not kind:
            raise ValueError(f"{where}/{key} is a {type(dictionary[key]).__name__}, not a {kind.__name__}")


def expect(where, got, want):
    if got != want:
        raise ValueError(f"{where} is {got!r}, not {want!r}")


def check(path, name, server, account, password, secret):
    with open(path, "rb") as file:
        profile = plistlib.load(file)
    check_keys("profile", profile, PROFILE_KEYS)
    expect("PayloadType", profile["PayloadType"], "Configuration")
    expect("PayloadVersion", profile["PayloadVersion"], 1)
    expect("PayloadDisplayName", profile.get("PayloadDisplayName"), name)
    uuid.UUID(profile["PayloadUUID"])
    expect("number of payloads", len(profile["PayloadContent"]), 1)
    vpn = profile["PayloadContent"][0]
    check_keys("payload", vpn, VPN_KEYS)
    expect("payload PayloadType", vpn["PayloadType"], "com.apple.vpn.managed")
    expect("payload PayloadVersion", vpn["PayloadVersion"], 1)
    uuid.UUID(vpn["PayloadUUID"])
    if vpn["PayloadUUID"].upper() == profile["PayloadUUID"].upper():
        raise ValueError("the profile and its payload share a UUID")
    if not vpn["PayloadIdentifier"].startswith(profile["PayloadIdentifier"] + "."):
        raise ValueError("the payload's identifier is not within the profile's")
    expect("UserDefinedName", vpn["UserDefinedName"], name)
    expect("VPNType", vpn["VPNType"], "L2TP")
    ppp_keys = dict(PPP_KEYS)
    ppp_keys["AuthPassword"] = (str, password is not None)
    if password is None and "AuthPassword" in vpn["PPP"]:
        raise ValueError("the profile holds a password")
    check_keys("PPP", vpn["PPP"], ppp_keys)
    expect("AuthName", vpn["PPP"]["AuthName"], account)
    expect("CommRemoteAddress", vpn["PPP"]["CommRemoteAddress"], server)
    expect("AuthPassword", vpn["PPP"].get("AuthPassword"), password)
    check_keys("IPSec", vpn["IPSec"], IPSEC_KEYS)
    expect("AuthenticationMethod", vpn["IPSec"]["AuthenticationMethod"], "SharedSecret")
    expect("LocalIdentifierType", vpn["IPSec"]["LocalIdentifierType"], "KeyID")
    expect("SharedSecret", vpn["IPSec"]["SharedSecret"], secret)
    if "IPv4" in vpn:
        check_keys("IPv4", vpn["IPv4"], IPV4_KEYS)
        if vpn["IPv4"]["OverridePrimary"] not in (0, 1):
            raise ValueError("OverridePrimary is neither 0 nor 1")


def data(word):
    if not word.startswith("="):
        raise ValueError(f"{word!r} is no text in hex after an \"=\"")
    return bytes.fromhex(word[1:])


def text(word):
    return data(word).decode("utf-8")


def main():
    path, name, server, account, password, secret = sys.argv[1:7]
    try:
        check(path, text(name), text(server), text(account),
              None if password == "-" else text(password), data(secret))
    except (ValueError, KeyError, OSError, plistlib.InvalidFileException) as error:
        print(error)
        return 1
    print("OK")
    return 0


if __name__ == "__main__":
    sys.exit(main())
