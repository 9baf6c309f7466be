#!/bin/sh
# Starts the DNS add-on's named with the installed tree's own configuration, prints one line
# "NAME TYPE: ANSWER..." (dig's short answers) for each NAME TYPE pair given, then stops it.
# Run it in a private network namespace (unshare --net): its loopback is then all that named and
# dig can reach, so the server collides with nothing on the machine and no query leaves it.
set -eu

config=/usr/local/vpndns/etc/named.conf
# Where that configuration makes named listen.
server=127.0.0.1
port=53

log=$(mktemp)
ip link set lo up
named -g -c "$config" >"$log" 2>&1 &
named_pid=$!
trap 'kill "$named_pid" 2>/dev/null || true; wait "$named_pid" 2>/dev/null || true; rm -f "$log"' EXIT

ask() {
    dig +short +tries=1 +time=1 "@$server" -p "$port" "$1" "$2"
}

# The zone is served once its SOA record comes back (dig reports a failure on standard output too,
# so the answer itself is tested); ten seconds at the most.
tries=0
until ask home. SOA 2>/dev/null | grep -q '^ns\.home\. '; do
    tries=$((tries + 1))
    if [ "$tries" -ge 100 ] || ! kill -0 "$named_pid" 2>/dev/null; then
        echo "ask-addon-server: named does not serve the zone home.:" >&2
        cat "$log" >&2
        exit 1
    fi
    sleep 0.1
done

while [ $# -ge 2 ]; do
    answers=$(ask "$1" "$2" | tr '\n' ' ')
    echo "$1 $2: ${answers% }"
    shift 2
done
