#!/bin/bash
# The VPN client side of the server's end-to-end tests, run inside a sandbox machine that has a
# network namespace of its own. The client lives in network namespace NAME, joined to the
# machine's by a veth pair: the server is 192.0.2.1, the client 192.0.2.10 (TEST-NET-1), and no
# other address is ever a target. Every step is bounded in time.
#
#   vpn-client.sh NAME join              make NAME and the veth pair
#   vpn-client.sh NAME join-behind-nat   the same with a home router between them: the client
#                                        is 192.168.1.10 in NAME, behind namespace NAME-nat,
#                                        which masquerades it as 192.0.2.10
#   vpn-client.sh NAME join-as INDEX     one of many clients side by side: the client is
#                                        192.0.2.(10+INDEX) on a point-to-point veth pair to
#                                        the server's 192.0.2.1
#   vpn-client.sh NAME join-behind-nat-of OTHER
#                                        a second client behind OTHER's router: 192.168.2.10
#   vpn-client.sh NAME join-behind-another-nat
#                                        a client of the same private address, 192.168.1.10,
#                                        behind a router of its own, NAME-nat, which masquerades
#                                        it as 192.0.2.20 (beside a join-behind-nat)
#   vpn-client.sh NAME lan               a host on the machine's LAN, in namespace NAME-lan: the
#                                        machine is 10.0.8.1/24 on it, the host 10.0.8.50/24,
#                                        with no route beyond its subnet
#   vpn-client.sh NAME beyond            a router, namespace NAME-beyond, that is the machine's
#                                        default route: the machine is 198.51.100.1/24, the
#                                        router 198.51.100.254 with a host address beyond,
#                                        203.0.113.1, and no route back to any other network
#   vpn-client.sh NAME lan-neighbours    the LAN host's neighbour table (ip neigh)
#   vpn-client.sh NAME leave             remove them (and whatever the client still runs)
#   vpn-client.sh NAME reset             end whatever the client still runs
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
#
# On a kernel with ESP, L2TP and PPP (the full-kernel test host), whole clients:
#   vpn-client.sh NAME l2tp-ipsec SECRET USER PASSWORD
#                                        IPSec as for ike, then xl2tpd and pppd (MS-CHAPv2,
#                                        usepeerdns) over it; returns once PPP is up (status 0)
#                                        or has failed (1), printing the client's logs
#   vpn-client.sh NAME pptp-ppp USER PASSWORD [PPPD_OPTION...]
#                                        pptp with pppd (MS-CHAPv2, usepeerdns, MPPE-128 unless
#                                        the options say otherwise); returns as l2tp-ipsec does
#   vpn-client.sh NAME hangup            ends the client's PPP link as its user would (SIGTERM)
#   vpn-client.sh NAME address           the client's PPP address
#   vpn-client.sh NAME dns               the DNS servers the client's pppd was given
#   vpn-client.sh NAME ping ADDRESS [SOURCE]
#                                        three pings through the link (from SOURCE, an IKEv2
#                                        client's virtual address)
#   vpn-client.sh NAME route NETWORK     routes NETWORK through the client's PPP link, or when it
#                                        has none towards the server (an IKEv2 client joined
#                                        directly, whose policy takes what its virtual address
#                                        sends into the tunnel)
#   vpn-client.sh NAME ikev2-dns         the DNS servers the client's IKEv2 charon was given
#   vpn-client.sh NAME esp-bytes         the bytes the client's ESP SAs have carried, in all
#   vpn-client.sh NAME esp-states        the client's ESP SAs (ip xfrm state)
# IKE_PROPOSALS and ESP_PROPOSALS choose what the client's charon offers (strongSwan's form);
# by default AES-256, SHA-1 and MODP-1024.
# PPP_PATIENCE is how long l2tp-ipsec and pptp-ppp wait for the link (60 seconds by default).
set -euo pipefail

name=$1
step=$2
work=/tmp/vpn-client-$name
nat=$name-nat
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

join_as() {
    local address=192.0.2.$((10 + $1))
    ip netns add "$name"
    ip link add "v$name" type veth peer name client netns "$name"
    ip addr add 192.0.2.1 peer "$address" dev "v$name"
    ip link set "v$name" up
    in_client ip link set lo up
    in_client ip addr add "$address" peer 192.0.2.1 dev client
    in_client ip link set client up
    mkdir -p "$work"
}

# The home router NAME-nat between the client, 192.168.1.10 in NAME, and the server: it
# masquerades the client as OUTSIDE, reached from the machine's namespace by SERVER_SIDE (the
# server's address and the routes to OUTSIDE, as `ip` takes them).
join_behind_router() {
    local outside=$1 server_side=$2
    ip netns add "$name"
    ip netns add "$nat"
    ip link add "v$name" type veth peer name outside netns "$nat"
    ip link set "v$name" up
    $server_side
    ip -n "$nat" link set lo up
    ip -n "$nat" addr add "$outside/24" dev outside
    ip -n "$nat" link set outside up
    ip -n "$nat" link add inside type veth peer name client netns "$name"
    ip -n "$nat" addr add 192.168.1.1/24 dev inside
    ip -n "$nat" link set inside up
    in_client ip link set lo up
    in_client ip addr add 192.168.1.10/24 dev client
    in_client ip link set client up
    in_client ip route add default via 192.168.1.1
    ip netns exec "$nat" sysctl -qw net.ipv4.ip_forward=1
    ip netns exec "$nat" nft -f - <<'RULES'
table ip home-router {
    chain postrouting {
        type nat hook postrouting priority srcnat;
        oifname "outside" masquerade
    }
}
RULES
    mkdir -p "$work"
}

server_on_the_subnet() { ip addr add 192.0.2.1/24 dev "v$name"; }

# A second link of the server's address, beside the first client's subnet: only the one router.
server_to_the_second_router() {
    ip addr add 192.0.2.1/32 dev "v$name"
    ip route add 192.0.2.20/32 dev "v$name"
}

join_behind_nat_of() {
    local router=$1-nat
    ip netns add "$name"
    ip -n "$router" link add "i$name" type veth peer name client netns "$name"
    ip -n "$router" addr add 192.168.2.1/24 dev "i$name"
    ip -n "$router" link set "i$name" up
    in_client ip link set lo up
    in_client ip addr add 192.168.2.10/24 dev client
    in_client ip link set client up
    in_client ip route add default via 192.168.2.1
    mkdir -p "$work"
}

lan() {
    ip netns add "$name-lan"
    ip link add "l$name" type veth peer name lan netns "$name-lan"
    ip addr add 10.0.8.1/24 dev "l$name"
    ip link set "l$name" up
    ip -n "$name-lan" link set lo up
    ip -n "$name-lan" addr add 10.0.8.50/24 dev lan
    ip -n "$name-lan" link set lan up
}

beyond() {
    ip netns add "$name-beyond"
    ip link add "b$name" type veth peer name inside netns "$name-beyond"
    ip addr add 198.51.100.1/24 dev "b$name"
    ip link set "b$name" up
    ip -n "$name-beyond" link set lo up
    ip -n "$name-beyond" addr add 203.0.113.1/32 dev lo
    ip -n "$name-beyond" addr add 198.51.100.254/24 dev inside
    ip -n "$name-beyond" link set inside up
    ip route add default via 198.51.100.254
}

route_through() {
    local link
    link=$(in_client ip -o link show | awk -F': ' '$2 ~ /^ppp/ { print $2; exit }')
    if [[ -n $link ]]; then
        in_client ip route replace "$1" dev "$link"
    else
        in_client ip route replace "$1" via 192.0.2.1
    fi
}

reset() {
    local deadline=$((SECONDS + 10))
    while [[ -n $(ip netns pids "$name" 2>/dev/null) ]] && ((SECONDS < deadline)); do
        ip netns pids "$name" 2>/dev/null | xargs -r kill -KILL 2>/dev/null || true
        sleep 0.1
    done
}

leave() {
    reset
    # The veth pair goes at once, so that a join right after finds its name free.
    ip link delete "v$name" 2>/dev/null || true
    ip netns delete "$name" 2>/dev/null || true
    ip netns delete "$nat" 2>/dev/null || true
    ip netns delete "$name-lan" 2>/dev/null || true
    ip netns delete "$name-beyond" 2>/dev/null || true
    rm -rf "$work"
}

# Runs a command in the client's namespace with a /run and an /etc/ppp of its own: charon's pid
# file is fixed, and pppd reads /etc/ppp/options and writes the DNS servers it gets there.
in_client_alone() {
    mkdir -p "$work/etc-ppp"
    in_client unshare --mount sh -c \
        "mount -t tmpfs tmpfs /run && mount --bind $work/etc-ppp /etc/ppp && exec \"\$@\"" -- "$@"
}

# The client's charon, living LIFE seconds, with its own vici socket and resolv.conf, loaded with
# the connection in $work/swanctl.conf.
run_charon() {
    local life=$1
    cat >"$work/strongswan.conf" <<CONF
charon {
    load = random nonce aes gcm sha1 sha2 md5 hmac kdf gmp gcrypt openssl x509 pem pkcs1 pkcs8 pubkey constraints kernel-netlink socket-default vici eap-identity eap-mschapv2 resolve
    install_routes = no
    plugins {
        vici { socket = unix://$work/charon.vici }
        resolve { file = $work/resolv.conf }
    }
    filelog { stderr { default = 1 } }
}
CONF
    rm -f "$work/charon.vici"
    STRONGSWAN_CONF=$work/strongswan.conf in_client_alone timeout "$life" /usr/lib/ipsec/charon \
        </dev/null >"$work/charon.log" 2>&1 &
    # A cold charon reads its plugins for a while: up to 60 s.
    for _ in $(seq 1200); do
        [[ -S $work/charon.vici ]] && break
        sleep 0.05
    done
    SWANCTL_DIR=$work swanctl --load-all --file "$work/swanctl.conf" \
        --uri "unix://$work/charon.vici" >"$work/swanctl.log" 2>&1 || {
        cat "$work/swanctl.log"
        return 1
    }
}

# The client's charon with the server's L2TP connection; SECRET in strongSwan's hexadecimal form.
start_charon() {
    local secret=$1 life=$2
    cat >"$work/swanctl.conf" <<CONF
connections {
    server {
        version = 1
        proposals = ${IKE_PROPOSALS:-aes256-sha1-modp1024}
        remote_addrs = 192.0.2.1
        local { auth = psk }
        remote { auth = psk }
        children {
            l2tp {
                mode = transport
                local_ts = dynamic[udp/1701]
                remote_ts = dynamic[udp/1701]
                esp_proposals = ${ESP_PROPOSALS:-aes256-sha1}
            }
        }
    }
}
secrets { ike-server { secret = $secret } }
CONF
    run_charon "$life"
}

# Brings up the IKE SA and the L2TP child SA, printing swanctl's log at LEVEL.
initiate() {
    timeout 30 swanctl --initiate --child l2tp --loglevel "$1" --timeout 20 \
        --uri "unix://$work/charon.vici" 2>/dev/null
}

ike() {
    start_charon "$1" 30
    initiate 2 || true
}

# IKEv2 asking for a virtual address, as Android's, Apple's and Windows' own clients do: with
# the shared secret (psk SECRET), or with EAP-MSCHAPv2 and a server certificate checked against
# the certificate authority CA, for the server name NAME when given (eap ACCOUNT PASSWORD CA
# [NAME]). Secrets are in charon's 0x... form.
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
            cacerts = $4
            ${5:+id = $5}"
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
    run_charon 30
    timeout 30 swanctl --initiate --child net --loglevel 2 --timeout 10 \
        --uri "unix://$work/charon.vici" 2>/dev/null || true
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


# TEXT as one word of a pppd options file.
pppd_word() { printf '"%s"' "$(printf '%s' "$1" | sed 's/[\\"]/\\&/g')"; }

# The client pppd's options for USER and PASSWORD: MS-CHAPv2 only, the peer's DNS servers taken,
# its log in the work folder.
write_pppd_options() {
    cat >"$work/pppd.options" <<OPTIONS
name $(pppd_word "$1")
password $(pppd_word "$2")
refuse-pap
refuse-chap
refuse-mschap
refuse-eap
noauth
usepeerdns
nodefaultroute
noipdefault
ipcp-accept-local
ipcp-accept-remote
lcp-echo-interval 0
logfile $work/pppd.log
OPTIONS
}

# Waits up to PPP_PATIENCE seconds (60) for a new PPP interface of the client's to have its
# address: 0 once one has, 1 when the client's pppd has ended without it, or when the server has
# deleted the IKE SA that CHARON_LOG (an L2TP/IPSec client's) tells of.
await_ppp() {
    local charon_log=${1:-} deadline=$((SECONDS + ${PPP_PATIENCE:-60}))
    while ((SECONDS < deadline)); do
        (($(address | wc -l) > links_before)) && return 0
        [[ -e $work/pppd.ended ]] && return 1
        grep -qs "Connection terminated" "$work/pppd.log" && return 1
        [[ -n $charon_log ]] && grep -qs "received DELETE for IKE_SA" "$charon_log" && return 1
        sleep 0.1
    done
    return 1
}

# Forgets a previous attempt's logs, and counts the links already up.
fresh_attempt() {
    links_before=$(address | wc -l)
    rm -f "$work/pppd.ended" "$work/pppd.log" "$work/xl2tpd.log" "$work/etc-ppp/resolv.conf"
}

client_pppd_pids() {
    for pid in $(ip netns pids "$name"); do
        [[ $(cat "/proc/$pid/comm" 2>/dev/null) == pppd ]] && echo "$pid"
    done
    return 0
}

hangup() {
    local pids
    pids=$(client_pppd_pids)
    [[ -n $pids ]] || return 1
    xargs kill -TERM <<<"$pids"
    local deadline=$((SECONDS + 20))
    while ((SECONDS < deadline)); do
        [[ -z $(client_pppd_pids) ]] && return 0
        sleep 0.1
    done
    return 1
}

show_logs() {
    for log in charon xl2tpd pppd; do
        [[ -e $work/$log.log ]] && sed "s/^/$log: /" "$work/$log.log"
    done
    return 0
}

l2tp_ipsec() {
    fresh_attempt
    start_charon "$1" 600
    initiate 1 >"$work/initiate.log" || {
        cat "$work/initiate.log"
        show_logs
        return 1
    }
    write_pppd_options "$2" "$3"
    cat >"$work/xl2tpd.conf" <<CONF
[lac server]
lns = 192.0.2.1
autodial = yes
redial = no
ppp debug = no
pppoptfile = $work/pppd.options
CONF
    (
        in_client_alone timeout 600 xl2tpd -D -c "$work/xl2tpd.conf" -p "$work/xl2tpd.pid" \
            -C "$work/control" >"$work/xl2tpd.log" 2>&1
        touch "$work/pppd.ended"
    ) </dev/null >/dev/null 2>&1 &
    local status=0
    await_ppp "$work/charon.log" || status=1
    cat "$work/initiate.log"
    show_logs
    return $status
}

pptp_ppp() {
    fresh_attempt
    write_pppd_options "$1" "$2"
    shift 2
    [[ $# -gt 0 ]] || set -- require-mppe-128
    (
        in_client_alone timeout 600 pppd file "$work/pppd.options" nodetach \
            pty "pptp 192.0.2.1 --nolaunchpppd" "$@" >/dev/null 2>&1
        touch "$work/pppd.ended"
    ) </dev/null >/dev/null 2>&1 &
    local status=0
    await_ppp || status=1
    show_logs
    return $status
}

address() {
    in_client ip -4 -o addr show 2>/dev/null | awk '$2 ~ /^ppp/ { sub("/.*", "", $4); print $4 }'
}

dns() { cat "$work/etc-ppp/resolv.conf" 2>/dev/null || true; }
ikev2_dns() { cat "$work/resolv.conf" 2>/dev/null || true; }

ping_through() {
    in_client ping -c 3 -i 0.3 -W 3 ${2:+-I "$2"} "$1"
}

esp_states() { in_client ip -s xfrm state; }

esp_bytes() {
    esp_states | awk '/^[ \t]*[0-9]+\(bytes\)/ { sub("\\(bytes\\).*", "", $1); sum += $1 } END { print sum + 0 }'
}

case $step in
join-behind-nat) join_behind_router 192.0.2.10 server_on_the_subnet ;;
join-behind-another-nat) join_behind_router 192.0.2.20 server_to_the_second_router ;;
join-behind-nat-of) join_behind_nat_of "$3" ;;
join-as) join_as "$3" ;;
join | leave | reset | l2tp | tunnel | address | dns | hangup | lan | beyond) "$step" ;;
lan-neighbours) ip -n "$name-lan" neigh show ;;
route) route_through "$3" ;;
tunnel-log) cat "$work/tunnel.log" ;;
pptp) pptp "${3:-}" ;;
ike) ike "$3" ;;
ikev2) ikev2 "${@:3}" ;;
flood) flood "$3" ;;
udp-receive) udp_receive ;;
hold-pptp) hold_pptp "$3" ;;
l2tp-ipsec) l2tp_ipsec "$3" "$4" "$5" ;;
pptp-ppp) pptp_ppp "${@:3}" ;;
ping) ping_through "$3" "${4:-}" ;;
ikev2-dns) ikev2_dns ;;
esp-bytes) esp_bytes ;;
esp-states) esp_states ;;
*) exit 2 ;;
esac
