#!/bin/bash
# The clients of the connections benchmark: qb0, qb1, ... each in a network namespace of its own
# with its own charon, xl2tpd and pppd (tests/support/vpn-client.sh), side by side on
# point-to-point links to the server's 192.0.2.1. Every step is bounded in time.
#
#   clients.sh join COUNT            make clients qb0 to qb(COUNT-1)
#   clients.sh leave COUNT           remove them and whatever they still run
#   clients.sh connect COUNT SECRET USER PASSWORD TARGET
#                                    starts every client at once over L2TP/IPSec (SECRET in
#                                    strongSwan's 0x... form); each, once its PPP link is up,
#                                    pings TARGET through it. Returns when every one has pinged
#                                    or failed, printing "failures K" (the failed clients' logs
#                                    go to standard error)
#   clients.sh first-ping l2tp-ipsec SECRET USER PASSWORD TARGET
#   clients.sh first-ping ikev2 psk SECRET TARGET
#   clients.sh first-ping ikev2 eap ACCOUNT PASSWORD CA TARGET
#                                    qb0 alone, from its start to its first answered ping of
#                                    TARGET through the tunnel (from its virtual address for
#                                    IKEv2); fails when there is none
set -uo pipefail

client="$(dirname "$(realpath "$0")")/../tests/support/vpn-client.sh"
step=$1
shift

each_client() {
    local count=$1
    shift
    for ((index = 0; index < count; index++)); do "$@" "qb$index" "$index"; done
}

# Twenty tries of one ping each, two seconds apart at the most (many clients at once under
# emulation answer slowly), through NAME's tunnel (from SOURCE).
first_ping() {
    local name=$1 target=$2 source=${3:-}
    for _ in $(seq 20); do
        ip netns exec "$name" ping -q -c 1 -W 2 ${source:+-I "$source"} "$target" >/dev/null &&
            return 0
    done
    return 1
}

# The first alone, as it makes the namespaces' shared mount in /run/netns; the others at once.
join_one() {
    if (($2 == 0)); then "$client" "$1" join-as "$2"; else "$client" "$1" join-as "$2" & fi
}
leave_one() { "$client" "$1" leave & }

# How long each client waits for its PPP link once IPSec is up: with the largest crowd under
# emulation the last links take a little over a minute.
ppp_patience=180

connect() {
    local count=$1 secret=$2 user=$3 password=$4 target=$5 logs
    logs=$(mktemp -d)
    for ((index = 0; index < count; index++)); do
        (
            name=qb$index
            if ! PPP_PATIENCE=$ppp_patience "$client" "$name" l2tp-ipsec "$secret" "$user" \
                "$password" >"$logs/$name" 2>&1; then
                echo "no PPP link" >>"$logs/$name"
                echo "$name" >>"$logs/failed"
            elif ! first_ping "$name" "$target"; then
                { echo "no answer from $target through the link:"; ip -n "$name" -4 addr; } \
                    >>"$logs/$name" 2>&1
                echo "$name" >>"$logs/failed"
            fi
        ) &
    done
    wait
    local failed=0
    if [[ -e $logs/failed ]]; then
        failed=$(wc -l <"$logs/failed")
        while read -r name; do sed "s/^/$name: /" "$logs/$name" >&2; done <"$logs/failed"
    fi
    rm -rf "$logs"
    echo "failures $failed"
}

ikev2_first_ping() {
    local target=${*: -1} output address
    output=$("$client" qb0 ikev2 "${@:1:$#-1}" 2>&1)
    address=$(sed -n 's/.*installing new virtual IP \([0-9.]*\).*/\1/p' <<<"$output" | head -n 1)
    [[ -n $address ]] || {
        echo "$output" >&2
        return 1
    }
    # The server's answers to a virtual address follow its default route into the tunnel.
    ip route replace default via 192.0.2.10 dev vqb0
    first_ping qb0 "$target" "$address"
}

case $step in
join)
    each_client "$1" join_one
    wait
    ;;
leave)
    each_client "$1" leave_one
    wait
    ;;
connect) connect "$@" ;;
first-ping)
    kind=$1
    shift
    case $kind in
    l2tp-ipsec)
        output=$("$client" qb0 l2tp-ipsec "$1" "$2" "$3" 2>&1) || {
            echo "$output" >&2
            exit 1
        }
        first_ping qb0 "$4"
        ;;
    ikev2) ikev2_first_ping "$@" ;;
    *) exit 2 ;;
    esac
    ;;
*) exit 2 ;;
esac
