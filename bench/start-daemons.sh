#!/bin/sh
# The daemons of the VPN service started by hand from files vpnd generated, each in the
# background, until each is ready as vpnd waits for it (charon's connection loaded, xl2tpd's and
# pptpd's ports bound): the daemons-ready benchmark's baseline.
#
#   start-daemons.sh FILES PIDS    FILES: a copy of vpnd's runtime folder; PIDS: where the
#                                  daemons' process ids are written
set -eu
run=/var/run/vpnd
rm -rf "$run"
cp -a "$1" "$run"
# What the daemons made there themselves, as in vpnd's fresh folder.
rm -f "$run/xl2tpd.pid" "$run/pptpd.pid" "$run/l2tp-control" "$run/charon.vici"

STRONGSWAN_CONF=$run/strongswan.conf setsid /usr/lib/ipsec/charon >/dev/null 2>&1 &
echo $! >"$2"
setsid /usr/sbin/xl2tpd -D -c $run/xl2tpd.conf -p $run/xl2tpd.pid -C $run/l2tp-control \
    >/dev/null 2>&1 &
echo $! >>"$2"
setsid /usr/sbin/pptpd --fg --conf $run/pptpd.conf --pidfile $run/pptpd.pid --ppp /usr/sbin/pppd \
    >/dev/null 2>&1 &
echo $! >>"$2"

# A port in /proc/net's hexadecimal form with the given state: 07 a bound UDP socket, 0A a
# listening TCP one.
bound() { grep -q ":$1 [0-9A-F:]* $2 " "$3"; }
ready() {
    bound 06A5 07 /proc/net/udp && bound 06BB 0A /proc/net/tcp && [ -S $run/charon.vici ] &&
        swanctl --load-all --file $run/swanctl.conf --uri unix://$run/charon.vici >/dev/null 2>&1
}
# Twenty seconds at the most, as vpnd waits.
tries=0
until ready; do
    tries=$((tries + 1))
    [ "$tries" -lt 2000 ] || { echo "start-daemons: the daemons did not become ready" >&2; exit 1; }
    sleep 0.01
done
