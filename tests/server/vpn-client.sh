#!/bin/bash
# The VPN client side of the server's end-to-end tests, run inside a sandbox machine that has a
# network namespace of its own. The client lives in network namespace NAME, joined to the
# machine's by a veth pair: the server is 192.0.2.1, the client 192.0.2.10 (TEST-NET-1), and no
# other address is ever a target. Every step is bounded in time.
#
#   vpn-client.sh NAME join              make NAME and the veth pair
#   vpn-client.sh NAME leave             remove them (and whatever the client still runs)
#   vpn-client.sh NAME ike SECRET        IKEv1 Main and Quick Mode with SECRET (as strongSwan's
#                                        hexadecimal 0x... form); prints the client's log
#   vpn-client.sh NAME ikev2 psk SECRET  IKEv2 with the shared secret, asking for an address
#   vpn-client.sh NAME ikev2 eap ACCOUNT PASSWORD CA
#                                        IKEv2 with EAP-MSCHAPv2, the server's certificate
#                                        checked against the authority CA; prints its log
#   vpn-client.sh NAME l2tp              an xl2tpd client's tunnel and call over plain UDP (no
#                                        IPSec); prints its output
#   vpn-client.sh NAME pptp [SECONDS]    a pptp client's control connection and call, given
#                                        SECONDS (3) to come about
#   vpn-client.sh NAME udp-receive       what reaches the client's udp/1701 within 3 seconds, a
#                                        datagram a line
#   vpn-client.sh NAME hold-pptp COUNT   COUNT idle connections to tcp/1723 from a second client
#                                        address, 192.0.2.11, held for 20 seconds in the background
#                                        (or until leave); prints how many were accepted
#   vpn-client.sh NAME tunnel            in the background for 30 seconds at most, an L2TP
#                                        tunnel over plain UDP with no call, which says
#                                        "tunnel up", and "StopCCN received" when the server
#                                        closes it
#   vpn-client.sh NAME tunnel-log        what that tunnel has said so far
#   vpn-client.sh NAME flood COUNT       COUNT unauthenticated IKEv1 Main Mode requests, each
#                                        from a new initiator, at about 5000 a second
set -euo pipefail

name=$1
step=$2
work=/tmp/vpn-client-$name
in_client() { ip netns exec "$name" "$@"; }

join() {
    ip netns add "$name"
    ip link add "v$name" type veth peer name client netns "$name"
    ip addr add 192.0.2.1/24 dev "v$name"
    ip link set "v$name" up
    in_client ip link set lo up
    in_client ip addr add 192.0.2.10/24 dev client
    in_client ip link set client up
    mkdir -p "$work"
}

leave() {
    ip netns pids "$name" 2>/dev/null | xargs -r kill -KILL
    ip link delete "v$name" 2>/dev/null || true
    ip netns delete "$name" 2>/dev/null || true
    rm -rf "$work"
}

# The client's charon, with a /run of its own (charon's pid file is fixed) and its own vici socket,
# given $work/swanctl.conf; initiates CHILD of its connection "server" and prints the client's log.
client_charon() {
    cat >"$work/strongswan.conf" <<CONF
charon {
    load = random nonce aes gcm sha1 sha2 md5 hmac kdf gmp gcrypt openssl x509 pem pkcs1 pkcs8 pubkey constraints kernel-netlink socket-default vici eap-identity eap-mschapv2 resolve
    install_routes = no
    install_virtual_ip = no
    plugins {
        vici { socket = unix://$work/charon.vici }
        resolve { file = $work/resolv.conf }
    }
    filelog { stderr { default = 1 } }
}
CONF
    in_client unshare --mount sh -c \
        "mount -t tmpfs tmpfs /run && STRONGSWAN_CONF=$work/strongswan.conf exec timeout 30 /usr/lib/ipsec/charon" \
        >"$work/charon.log" 2>&1 &
    for _ in $(seq 100); do
        [[ -S $work/charon.vici ]] && break
        sleep 0.05
    done
    SWANCTL_DIR=$work swanctl --load-all --file "$work/swanctl.conf" --uri "unix://$work/charon.vici" >/dev/null
    timeout 10 swanctl --initiate --child "$1" --loglevel 2 --timeout 5 \
        --uri "unix://$work/charon.vici" 2>/dev/null || true
}

# IKEv1 Main Mode and Quick Mode for L2TP, as the L2TP/IPSec clients ask.
ike() {
    cat >"$work/swanctl.conf" <<CONF
connections {
    server {
        version = 1
        proposals = aes256-sha1-modp1024
        remote_addrs = 192.0.2.1
        local { auth = psk }
        remote { auth = psk }
        children {
            l2tp {
                mode = transport
                local_ts = dynamic[udp/1701]
                remote_ts = dynamic[udp/1701]
                esp_proposals = aes256-sha1
            }
        }
    }
}
secrets { ike-server { secret = $1 } }
CONF
    client_charon l2tp
}

# IKEv2 asking for a virtual address, as Android's, Apple's and Windows' own clients do: with
# the shared secret (psk SECRET), or with EAP-MSCHAPv2 and a server certificate checked against
# the certificate authority CA (eap ACCOUNT PASSWORD CA). Secrets are in charon's 0x... form.
ikev2() {
    local local_auth remote_auth secret
    if [[ $1 == psk ]]; then
        local_auth="auth = psk"
        remote_auth="auth = psk"
        secret="ike-server { secret = $2 }"
    else
        local_auth="auth = eap-mschapv2
            id = \"$2\"
            eap_id = \"$2\""
        remote_auth="auth = pubkey
            cacerts = $4"
        secret="eap-server { id = \"$2\"
            secret = $3 }"
    fi
    cat >"$work/swanctl.conf" <<CONF
connections {
    server {
        version = 2
        proposals = aes256gcm16-prfsha256-ecp256
        remote_addrs = 192.0.2.1
        vips = 0.0.0.0
        local {
            $local_auth
        }
        remote {
            $remote_auth
        }
        children {
            net {
                remote_ts = 0.0.0.0/0
                esp_proposals = aes256gcm16
            }
        }
    }
}
secrets { $secret }
CONF
    client_charon net
}

l2tp() {
    cat >"$work/xl2tpd.conf" <<CONF
[lac server]
lns = 192.0.2.1
autodial = yes
redial = no
CONF
    in_client timeout 3 xl2tpd -D -c "$work/xl2tpd.conf" -p "$work/xl2tpd.pid" -C "$work/control" 2>&1 || true
}

pptp() {
    in_client timeout "${1:-3}" pptp 192.0.2.1 --nolaunchpppd --loglevel 2 </dev/null 2>&1 || true
}

udp_receive() {
    in_client timeout 5 /usr/bin/python3 -c '
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("192.0.2.10", 1701))
s.settimeout(3)
try:
    while True:
        print(s.recv(512).decode(errors="replace"), flush=True)
except socket.timeout:
    pass
'
}

hold_pptp() {
    in_client ip addr add 192.0.2.11/24 dev client
    rm -f "$work/held"
    in_client timeout 20 /usr/bin/python3 -c '
import socket, sys, time
held = []
for _ in range(int(sys.argv[1])):
    s = socket.socket()
    s.bind(("192.0.2.11", 0))
    s.settimeout(2)
    try:
        s.connect(("192.0.2.1", 1723))
        held.append(s)
    except OSError:
        s.close()
print("held %d of %s" % (len(held), sys.argv[1]), flush=True)
time.sleep(20)
' "$1" </dev/null >"$work/held" 2>&1 &
    for _ in $(seq 100); do
        [[ -s $work/held ]] && break
        sleep 0.05
    done
    cat "$work/held"
}

# The first message of Main Mode, an offer that the server takes (AES-256, SHA-1, PSK, MODP-1024),
# as anyone who knows no secret can send it.
flood() {
    in_client timeout 20 python3 - "$1" <<'PYTHON'
import os, socket, struct, sys, time

def attribute(kind, value):
    return struct.pack("!HH", 0x8000 | kind, value)

attributes = b"".join(attribute(kind, value) for kind, value in
                      [(1, 7), (14, 256), (2, 2), (3, 1), (4, 2), (11, 1), (12, 28800)])
transform = struct.pack("!BBHBBH", 0, 0, 8 + len(attributes), 1, 1, 0) + attributes
proposal = struct.pack("!BBHBBBB", 0, 0, 8 + len(transform), 1, 1, 0, 1) + transform
offer = struct.pack("!BBHII", 0, 0, 12 + len(proposal), 1, 1) + proposal
server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for index in range(int(sys.argv[1])):
    header = os.urandom(8) + bytes(8) + struct.pack("!BBBBII", 1, 0x10, 2, 0, 0, 28 + len(offer))
    server.sendto(header + offer, ("192.0.2.1", 500))
    if index % 10 == 9:
        time.sleep(0.002)
PYTHON
}

# An L2TP tunnel's control connection (RFC 2661): SCCRQ, the server's SCCRP, SCCCN; then it waits
# for the server's StopCCN. Without a call, no pppd runs on either side.
tunnel() {
    in_client python3 -c "$(cat <<'PYTHON'
import socket, struct, time

# Message types and the attributes (AVPs) used.
SCCRQ, SCCRP, SCCCN, STOPCCN = 1, 2, 3, 4
MESSAGE_TYPE, PROTOCOL_VERSION, FRAMING, HOST_NAME, ASSIGNED_TUNNEL = 0, 2, 3, 7, 9

def avp(kind, value):
    return struct.pack("!HHH", 0x8000 | (6 + len(value)), 0, kind) + value

def message(tunnel, ns, nr, avps):
    body = b"".join(avps)
    return struct.pack("!HHHHHH", 0xC802, 12 + len(body), tunnel, 0, ns, nr) + body

def avps_of(packet):
    found = {}
    at = 12
    while at + 6 <= len(packet):
        length = struct.unpack("!H", packet[at:at + 2])[0] & 0x3FF
        if length < 6:
            break
        kind = struct.unpack("!H", packet[at + 4:at + 6])[0]
        found.setdefault(kind, packet[at + 6:at + length])
        at += length
    return found

server = ("192.0.2.1", 1701)
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.settimeout(1)
s.sendto(message(0, 0, 0, [avp(MESSAGE_TYPE, struct.pack("!H", SCCRQ)),
                           avp(PROTOCOL_VERSION, b"\x01\x00"), avp(HOST_NAME, b"client"),
                           avp(FRAMING, struct.pack("!I", 3)),
                           avp(ASSIGNED_TUNNEL, struct.pack("!H", 7))]), server)
deadline = time.time() + 30
peer = None
while time.time() < deadline:
    try:
        packet, _ = s.recvfrom(2048)
    except socket.timeout:
        continue
    if len(packet) < 12 or not packet[0] & 0x80:
        continue
    ns = struct.unpack("!H", packet[8:10])[0]
    kind = avps_of(packet).get(MESSAGE_TYPE)
    if kind is None:
        continue
    kind = struct.unpack("!H", kind)[0]
    if kind == SCCRP and peer is None:
        peer = struct.unpack("!H", avps_of(packet)[ASSIGNED_TUNNEL])[0]
        s.sendto(message(peer, 1, ns + 1, [avp(MESSAGE_TYPE, struct.pack("!H", SCCCN))]), server)
        print("tunnel up", flush=True)
    elif kind == STOPCCN:
        s.sendto(message(peer or 0, 2, ns + 1, []), server)
        print("StopCCN received", flush=True)
        break
PYTHON
)" >"$work/tunnel.log" 2>&1 </dev/null &
}

case $step in
join | leave | l2tp | tunnel) "$step" ;;
tunnel-log) cat "$work/tunnel.log" ;;
pptp) pptp "${3:-}" ;;
ike) ike "$3" ;;
ikev2) ikev2 "${@:3}" ;;
flood) flood "$3" ;;
udp-receive) udp_receive ;;
hold-pptp) hold_pptp "$3" ;;
*) exit 2 ;;
esac
