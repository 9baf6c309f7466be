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
#   vpn-client.sh NAME pptp              a pptp client's control connection and call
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
    in_client timeout 3 pptp 192.0.2.1 --nolaunchpppd --loglevel 2 </dev/null 2>&1 || true
}

case $step in
join | leave | l2tp | pptp) "$step" ;;
ike) ike "$3" ;;
ikev2) ikev2 "${@:3}" ;;
*) exit 2 ;;
esac
