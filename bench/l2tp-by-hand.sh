#!/bin/sh
# An L2TP/IPSec server set up by hand, as a person would write it for the same service: charon
# with one IKEv1 shared-secret connection for udp/1701 in transport mode, xl2tpd's network server
# and pppd with MS-CHAPv2, from short files written here. The connections benchmark's baseline;
# returns once charon has its connection and xl2tpd its port.
#
#   l2tp-by-hand.sh FOLDER PIDS SERVER FIRST LAST DNS SECRET USER PASSWORD
#       FOLDER: where the files go; PIDS: where charon's and xl2tpd's process ids are written;
#       SERVER: the server's end of the PPP links; FIRST to LAST: the clients' addresses
set -eu
folder=$1 pids=$2 server=$3 first=$4 last=$5 dns=$6 secret=$7 user=$8 password=$9
rm -rf "$folder"
mkdir -p "$folder"

cat >"$folder/strongswan.conf" <<CONF
charon {
    load = random nonce aes sha1 sha2 hmac kdf gmp openssl kernel-netlink socket-default vici
    install_routes = no
    plugins {
        vici {
            socket = unix://$folder/charon.vici
        }
    }
}
CONF
cat >"$folder/swanctl.conf" <<CONF
connections {
    l2tp {
        version = 1
        proposals = aes256-sha256-modp2048, aes256-sha1-modp2048, aes256-sha1-modp1024
        local {
            auth = psk
        }
        remote {
            auth = psk
        }
        children {
            l2tp {
                mode = transport
                local_ts = dynamic[udp/1701]
                remote_ts = dynamic[udp]
                esp_proposals = aes256-sha256, aes256-sha1, aes128-sha1
            }
        }
    }
}
secrets {
    ike {
        secret = "$secret"
    }
}
CONF
cat >"$folder/xl2tpd.conf" <<CONF
[lns default]
ip range = $first-$last
local ip = $server
require authentication = yes
refuse pap = yes
length bit = yes
pppoptfile = $folder/options.xl2tpd
CONF
cat >"$folder/options.xl2tpd" <<CONF
auth
require-mschap-v2
refuse-pap
refuse-chap
refuse-mschap
ms-dns $dns
proxyarp
nodefaultroute
mtu 1400
mru 1400
lcp-echo-interval 60
lcp-echo-failure 5
CONF
printf '"%s" * "%s" *\n' "$user" "$password" >/etc/ppp/chap-secrets
chmod 600 /etc/ppp/chap-secrets

STRONGSWAN_CONF=$folder/strongswan.conf setsid /usr/lib/ipsec/charon >/dev/null 2>&1 &
echo $! >"$pids"
setsid /usr/sbin/xl2tpd -D -c "$folder/xl2tpd.conf" -p "$folder/xl2tpd.pid" \
    -C "$folder/l2tp-control" >/dev/null 2>&1 &
echo $! >>"$pids"

# Sixty seconds at the most, for a cold charon under emulation.
tries=0
until grep -q ":06A5 [0-9A-F:]* 07 " /proc/net/udp && [ -S "$folder/charon.vici" ] &&
    swanctl --load-all --file "$folder/swanctl.conf" --uri "unix://$folder/charon.vici" \
        >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -lt 3000 ] || { echo "l2tp-by-hand: the daemons did not become ready" >&2; exit 1; }
    sleep 0.02
done
