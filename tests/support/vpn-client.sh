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
#   vpn-client.sh NAME join-behind-nat-of OTHER
#                                        a second client behind OTHER's router: 192.168.2.10
#   vpn-client.sh NAME leave             remove them (and whatever the client still runs)
#   vpn-client.sh NAME reset             end whatever the client still runs
#   vpn-client.sh NAME ike SECRET        IKEv1 Main and Quick Mode with SECRET (as strongSwan's
#                                        hexadecimal 0x... form); prints the client's log
#   vpn-client.sh NAME l2tp              an xl2tpd client's tunnel and call over plain UDP (no
#                                        IPSec); prints its output
#   vpn-client.sh NAME pptp              a pptp client's control connection and call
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
#   vpn-client.sh NAME ping ADDRESS      three pings through the link
#   vpn-client.sh NAME esp-bytes         the bytes the client's ESP SAs have carried, in all
#   vpn-client.sh NAME esp-states        the client's ESP SAs (ip xfrm state)
# IKE_PROPOSALS and ESP_PROPOSALS choose what the client's charon offers (strongSwan's form);
# by default AES-256, SHA-1 and MODP-1024.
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

join_behind_nat() {
    ip netns add "$name"
    ip netns add "$nat"
    ip link add "v$name" type veth peer name outside netns "$nat"
    ip addr add 192.0.2.1/24 dev "v$name"
    ip link set "v$name" up
    ip -n "$nat" link set lo up
    ip -n "$nat" addr add 192.0.2.10/24 dev outside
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

reset() {
    local deadline=$((SECONDS + 10))
    while [[ -n $(ip netns pids "$name" 2>/dev/null) ]] && ((SECONDS < deadline)); do
        ip netns pids "$name" 2>/dev/null | xargs -r kill -KILL 2>/dev/null || true
        sleep 0.1
    done
}

leave() {
    reset
    ip netns delete "$name" 2>/dev/null || true
    ip netns delete "$nat" 2>/dev/null || true
    rm -rf "$work"
}

# Runs a command in the client's namespace with a /run and an /etc/ppp of its own: charon's pid
# file is fixed, and pppd reads /etc/ppp/options and writes the DNS servers it gets there.
in_client_alone() {
    mkdir -p "$work/etc-ppp"
    in_client unshare --mount sh -c \
        "mount -t tmpfs tmpfs /run && mount --bind $work/etc-ppp /etc/ppp && exec \"\$@\"" -- "$@"
}

# The client's charon, living LIFE seconds, with its own vici socket, loaded with the server's
# connection; SECRET in strongSwan's hexadecimal form.
start_charon() {
    local secret=$1 life=$2
    cat >"$work/strongswan.conf" <<CONF
charon {
    load = random nonce aes sha1 sha2 md5 hmac gmp gcrypt openssl kernel-netlink socket-default vici
    install_routes = no
    plugins { vici { socket = unix://$work/charon.vici } }
    filelog { stderr { default = 1 } }
}
CONF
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
    rm -f "$work/charon.vici"
    STRONGSWAN_CONF=$work/strongswan.conf in_client_alone timeout "$life" /usr/lib/ipsec/charon \
        </dev/null >"$work/charon.log" 2>&1 &
    # A cold charon reads its plugins for a while: up to 60 s.
    for _ in $(seq 1200); do
        [[ -S $work/charon.vici ]] && break
        sleep 0.05
    done
    swanctl --load-all --file "$work/swanctl.conf" --uri "unix://$work/charon.vici" \
        >"$work/swanctl.log" 2>&1 || {
        cat "$work/swanctl.log"
        return 1
    }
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
    in_client timeout 3 pptp 192.0.2.1 --nolaunchpppd --loglevel 2 </dev/null 2>&1 || true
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

# Waits up to 60 s for a new PPP interface of the client's to have its address: 0 once one has,
# 1 when the client's pppd has ended without it.
await_ppp() {
    local deadline=$((SECONDS + 60))
    while ((SECONDS < deadline)); do
        (($(address | wc -l) > links_before)) && return 0
        [[ -e $work/pppd.ended ]] && return 1
        grep -qs "Connection terminated" "$work/pppd.log" && return 1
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
    await_ppp || status=1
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

ping_through() {
    in_client ping -c 3 -i 0.3 -W 3 "$1"
}

esp_states() { in_client ip -s xfrm state; }

esp_bytes() {
    esp_states | awk '/^[ \t]*[0-9]+\(bytes\)/ { sub("\\(bytes\\).*", "", $1); sum += $1 } END { print sum + 0 }'
}

case $step in
join-behind-nat) join_behind_nat ;;
join-behind-nat-of) join_behind_nat_of "$3" ;;
join | leave | reset | l2tp | pptp | address | dns | hangup) "$step" ;;
ike) ike "$3" ;;
l2tp-ipsec) l2tp_ipsec "$3" "$4" "$5" ;;
pptp-ppp) pptp_ppp "${@:3}" ;;
ping) ping_through "$3" ;;
esp-bytes) esp_bytes ;;
esp-states) esp_states ;;
*) exit 2 ;;
esac
