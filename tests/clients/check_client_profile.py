#!/usr/bin/env python3
"""Reads a client profile with plistlib and checks it against the keys and kinds that Apple's
device-management schema gives a configuration profile, its VPN payload (com.apple.vpn.managed)
of the L2TP or IKEv2 type and the root certificate payload (com.apple.security.root), and the
texts against those given after the path, each as hex of its UTF-8 bytes after an "=": name,
server address, account, password ("-" when the profile must hold none), shared secret; then,
optionally, the type (L2TP, IKEv2-PSK or IKEv2-EAP) and, for IKEv2-EAP, the authority's
certificate (DER) the same way. Prints OK, or what is wrong."""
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
    "IPv4": (dict, False),
}
L2TP_KEYS = {"PPP": (dict, True), "IPSec": (dict, True)}
IKEV2_PAYLOAD_KEYS = {"IKEv2": (dict, True)}
IKEV2_KEYS = {
    "RemoteAddress": (str, True),
    "RemoteIdentifier": (str, True),
    "LocalIdentifier": (str, True),
    "AuthenticationMethod": (str, True),
    "SharedSecret": (str, False),
    "ExtendedAuthEnabled": (int, False),
    "AuthName": (str, False),
    "AuthPassword": (str, False),
    "ServerCertificateIssuerCommonName": (str, False),
    "ServerCertificateCommonName": (str, False),
    "CertificateType": (str, False),
    "DeadPeerDetectionRate": (str, False),
    "EnablePFS": (int, False),
    "IKESecurityAssociationParameters": (dict, False),
    "ChildSecurityAssociationParameters": (dict, False),
}
SA_KEYS = {
    "EncryptionAlgorithm": (str, False),
    "IntegrityAlgorithm": (str, False),
    "DiffieHellmanGroup": (int, False),
    "LifeTimeInMinutes": (int, False),
}
# The values of Apple's ranges that the server's proposals accept (AES-GCM or AES-CBC, SHA-2, ECP
# or MODP-2048 groups); the schema allows weaker ones that the server refuses.
ACCEPTED = {
    "EncryptionAlgorithm": {"AES-128", "AES-256", "AES-128-GCM", "AES-256-GCM"},
    "IntegrityAlgorithm": {"SHA2-256", "SHA2-384"},
    "DiffieHellmanGroup": {14, 19, 20},
}
ROOT_KEYS = {
    "PayloadType": (str, True),
    "PayloadVersion": (int, True),
    "PayloadIdentifier": (str, True),
    "PayloadUUID": (str, True),
    "PayloadDisplayName": (str, False),
    "PayloadCertificateFileName": (str, False),
    "PayloadContent": (bytes, True),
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


def check_l2tp(vpn, server, account, password, secret):
    check_keys("payload", vpn, {**VPN_KEYS, **L2TP_KEYS})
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


def check_association(where, association):
    check_keys(where, association, SA_KEYS)
    for key, accepted in ACCEPTED.items():
        if key in association and association[key] not in accepted:
            raise ValueError(f"{where}/{key} {association[key]!r} is not one the server accepts")


def check_ikev2(vpn, kind, server, account, password, secret):
    check_keys("payload", vpn, {**VPN_KEYS, **IKEV2_PAYLOAD_KEYS})
    expect("VPNType", vpn["VPNType"], "IKEv2")
    ikev2 = vpn["IKEv2"]
    check_keys("IKEv2", ikev2, IKEV2_KEYS)
    expect("RemoteAddress", ikev2["RemoteAddress"], server)
    expect("RemoteIdentifier", ikev2["RemoteIdentifier"], server)
    expect("LocalIdentifier", ikev2["LocalIdentifier"], account)
    if ikev2.get("DeadPeerDetectionRate", "Medium") not in ("None", "Low", "Medium", "High"):
        raise ValueError("DeadPeerDetectionRate is out of its range")
    if ikev2.get("EnablePFS", 0) != 0:
        raise ValueError("PFS is on, but the server's child proposals hold no group")
    for where in ("IKESecurityAssociationParameters", "ChildSecurityAssociationParameters"):
        if where in ikev2:
            check_association(where, ikev2[where])
    if kind == "IKEv2-PSK":
        expect("AuthenticationMethod", ikev2["AuthenticationMethod"], "SharedSecret")
        expect("SharedSecret", ikev2.get("SharedSecret", "").encode("utf-8"), secret)
        for key in ("ExtendedAuthEnabled", "AuthName", "AuthPassword"):
            if key in ikev2:
                raise ValueError(f"the shared-secret profile holds {key}")
        return
    # EAP alone: no shared secret, the account, and the server checked by its issuer.
    expect("AuthenticationMethod", ikev2["AuthenticationMethod"], "None")
    expect("ExtendedAuthEnabled", ikev2.get("ExtendedAuthEnabled"), 1)
    if "SharedSecret" in ikev2:
        raise ValueError("the EAP profile holds the shared secret")
    expect("AuthName", ikev2.get("AuthName"), account)
    if password is None and "AuthPassword" in ikev2:
        raise ValueError("the profile holds a password")
    expect("AuthPassword", ikev2.get("AuthPassword"), password)
    expect("ServerCertificateIssuerCommonName", ikev2.get("ServerCertificateIssuerCommonName"),
           "VPN Quillon certificate authority")
    # The kind of the server's key, which vpnd makes ECDSA P-384.
    expect("CertificateType", ikev2.get("CertificateType"), "ECDSA384")


def check_root(profile, root, authority):
    check_keys("root payload", root, ROOT_KEYS)
    expect("root PayloadType", root["PayloadType"], "com.apple.security.root")
    expect("root PayloadVersion", root["PayloadVersion"], 1)
    uuid.UUID(root["PayloadUUID"])
    if not root["PayloadIdentifier"].startswith(profile["PayloadIdentifier"] + "."):
        raise ValueError("the root payload's identifier is not within the profile's")
    expect("root PayloadContent", root["PayloadContent"], authority)


def check(path, name, server, account, password, secret, kind="L2TP", authority=None):
    with open(path, "rb") as file:
        profile = plistlib.load(file)
    check_keys("profile", profile, PROFILE_KEYS)
    expect("PayloadType", profile["PayloadType"], "Configuration")
    expect("PayloadVersion", profile["PayloadVersion"], 1)
    expect("PayloadDisplayName", profile.get("PayloadDisplayName"), name)
    uuid.UUID(profile["PayloadUUID"])
    payloads = profile["PayloadContent"]
    expect("number of payloads", len(payloads), 2 if kind == "IKEv2-EAP" else 1)
    vpn = payloads[0]
    expect("payload PayloadType", vpn["PayloadType"], "com.apple.vpn.managed")
    expect("payload PayloadVersion", vpn["PayloadVersion"], 1)
    uuids = {p.get("PayloadUUID", "").upper() for p in payloads} | {profile["PayloadUUID"].upper()}
    if len(uuids) != len(payloads) + 1:
        raise ValueError("two payloads share a UUID")
    uuid.UUID(vpn["PayloadUUID"])
    if not vpn["PayloadIdentifier"].startswith(profile["PayloadIdentifier"] + "."):
        raise ValueError("the payload's identifier is not within the profile's")
    expect("UserDefinedName", vpn["UserDefinedName"], name)
    if kind == "L2TP":
        check_l2tp(vpn, server, account, password, secret)
    else:
        check_ikev2(vpn, kind, server, account, password, secret)
    if kind == "IKEv2-EAP":
        check_root(profile, payloads[1], authority)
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
    kind = sys.argv[7] if len(sys.argv) > 7 else "L2TP"
    try:
        authority = data(sys.argv[8]) if len(sys.argv) > 8 else None
        check(path, text(name), text(server), text(account),
              None if password == "-" else text(password), data(secret), kind, authority)
    except (ValueError, KeyError, OSError, plistlib.InvalidFileException) as error:
        print(error)
        return 1
    print("OK")
    return 0


if __name__ == "__main__":
    sys.exit(main())
