#!/bin/bash
# Checks of the installed tree, one check a run:
#   tests/install/install-checks.sh CHECK BUILD_DIR
# Each check installs BUILD_DIR (cmake --install) into a folder of its own under /tmp, which it
# removes afterwards. None of the sandbox's QUILLON_* variables is set but the machine's network.
set -euo pipefail

here=$(dirname "$(realpath "$0")")
repo=$(realpath "$here/../..")
build=$(realpath "$2")
network=${QUILLON_SANDBOX_NETNS:-private}
unset "${!QUILLON_@}"
export QUILLON_SANDBOX_NETNS=$network

scratch=$(mktemp -d /tmp/quillon-install.XXXXXX)
prefix="$scratch/usr"
installed="$prefix/lib/vpn-quillon"
machine="$scratch/machine"

clean_up() {
    [[ ! -x $installed/sandbox ]] || "$installed/sandbox" "$machine" stop 2>/dev/null || true
    rm -rf "$scratch"
}
trap clean_up EXIT

# shellcheck source=tests/support/expectations.sh
source "$repo/tests/support/expectations.sh"

install_tree() {
    cmake --install "$build" --prefix "$prefix" >/dev/null
}

inside() { "$installed/sandbox" "$machine" enter -- "$@"; }

# The digest of a file inside the machine against one on this host (the machine may not see the
# host's /tmp, when it is a file system of its own).
expect_same_inside() {
    # shellcheck disable=SC2016 # expanded inside
    expect_eq "$(inside sh -c 'sha256sum <"$1"' copy "$1")" "$(sha256sum <"$2")" "$1 inside"
}

# --- the checks ---------------------------------------------------------------------------------

check_installed_machine_uses_installed_parts() {
    install_tree
    # The bundle as built, every file and its mode, nothing more or less; a plug-in is loaded, not
    # run, and is installed without the build's execute bits.
    diff -r "$build/VPN Quillon.app" "$installed/VPN Quillon.app" >&2 ||
        fail "the installed bundle differs from the built one"
    modes() { (cd "$1" && find . -printf '%p %m\n' | sed 's/\(\.so\) 755$/\1 644/' | sort); }
    expect_eq "$(modes "$installed/VPN Quillon.app")" "$(modes "$build/VPN Quillon.app")" \
        "the bundle's modes"

    "$installed/sandbox" "$machine" start
    expect_eq "$(inside cat /proc/1/comm)" sandbox-init "the machine's PID 1"
    expect_same_inside /usr/libexec/vpn-quillon/sandbox-init "$installed/machine/sandbox-init"
    expect_same_inside /usr/libexec/vpn-quillon/startup-items "$installed/machine/startup-items"
    expect_same_inside /usr/libexec/vpn-quillon/privileged-helper \
        "$installed/machine/privileged-helper"
    expect_same_inside /usr/sbin/vpnd "$installed/machine/vpnd"
    expect_same_inside /usr/share/polkit-1/actions/com.vpnquillon.privileged-helper.policy \
        "$installed/machine/polkit/com.vpnquillon.privileged-helper.policy"
    expect_same_inside /etc/polkit-1/rules.d/49-mac-administrators.rules \
        "$installed/machine/polkit/49-mac-administrators.rules"

    # The installed application starts in it and draws its window from its installed resources.
    local app="/Applications/VPN Quillon.app/Contents/MacOS/VPN Quillon"
    expect_same_inside "$app" "$installed/VPN Quillon.app/Contents/MacOS/VPN Quillon"
    inside env QT_QPA_PLATFORM=offscreen QUILLON_SCREENSHOT=/tmp/window.png "$app" ||
        fail "the installed application did not draw its window"
    expect_eq "$(inside head -c 8 /tmp/window.png | od -An -tx1 | tr -d ' \n')" \
        89504e470d0a1a0a "the start of the window's picture"
}

# Without variables the installed sandbox takes its own parts, a checkout's takes build/run, and
# QUILLON_BUILD_DIR names the build folder for both.
check_defaults_without_variables() {
    install_tree
    local checkout="$scratch/checkout"
    mkdir -p "$checkout/scripts"
    cp "$repo/scripts/sandbox" "$checkout/scripts/sandbox"
    # Each line: the sandbox script, the build folder set (or -), the init it must look for.
    local script folder expected refusal
    while read -r script folder expected; do
        if [[ $folder == - ]]; then
            refusal=$("$script" "$machine" start 2>&1) || true
        else
            refusal=$(QUILLON_BUILD_DIR=$folder "$script" "$machine" start 2>&1) || true
        fi
        [[ $refusal == *"no init at $expected"* ]] ||
            fail "$script with build folder '$folder': expected a refusal naming $expected, got: $refusal"
    done <<EOF_CASES
$checkout/scripts/sandbox - $checkout/build/run/machine/sandbox-init/sandbox-init
$checkout/scripts/sandbox /nonexistent /nonexistent/machine/sandbox-init/sandbox-init
$installed/sandbox /nonexistent /nonexistent/machine/sandbox-init/sandbox-init
EOF_CASES
}

# The Debian package of the build: its name and version, the layout, what it depends on (the
# libraries its programs link with and the programs they run) and its maintainer scripts.
check_debian_package() {
    local version deb fields
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
    cpack -G DEB -B "$scratch/package" --config "$build/CPackConfig.cmake" >/dev/null
    deb="$scratch/package/vpn-quillon_${version}_$(dpkg --print-architecture).deb"
    [[ -f $deb ]] || fail "no package $deb: $(ls "$scratch/package")"
    expect_eq "$(dpkg-deb -f "$deb" Package Version | tr '\n' ' ')" \
        "Package: vpn-quillon Version: $version " "the package's name and version"

    local depends dependency
    depends=" $(dpkg-deb -f "$deb" Depends | sed 's/ ([^)]*)//g; s/,/ /g') "
    for dependency in libqt6widgets6 libqt6uitools6 libplist3 libpolkit-agent-1-0 \
        strongswan-charon strongswan-swanctl xl2tpd pptpd ppp nftables dbus-daemon polkitd pkexec; do
        [[ $depends == *" $dependency "* ]] || fail "the package does not depend on $dependency"
    done
    [[ $depends != *-dev\ * && $depends != *" cmake "* ]] ||
        fail "the package depends on what only the build needs: $depends"

    fields=$(dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }')
    local path
    for path in "./usr/lib/vpn-quillon/sandbox" "./usr/lib/vpn-quillon/machine/vpnd" \
        "./usr/lib/vpn-quillon/VPN Quillon.app/Contents/MacOS/VPN Quillon" \
        "./usr/share/doc/vpn-quillon/copyright" "./usr/lib/systemd/system/vpn-quillon.service"; do
        grep -qxF "$path" <<<"$fields" || fail "the package holds no $path"
    done
    grep -v -e '^\./usr/lib/vpn-quillon/' -e '^\./usr/share/' -e '^\./usr/bin/' -e '^\./lib/systemd/' \
        -e '^\./usr/lib/systemd/' \
        -e '^\./usr/$' -e '^\./usr/lib/$' -e '^\./lib/$' <<<"$fields" &&
        fail "the package holds files outside its folders"

    dpkg-deb -e "$deb" "$scratch/control"
    local script
    for script in postinst prerm postrm; do
        [[ $(stat -c %a "$scratch/control/$script" 2>/dev/null) == 755 ]] ||
            fail "no maintainer script $script of mode 755"
    done
}

# The package's maintainer scripts, run by dpkg in a machine booted from the installed tree, where
# the package's own machine boots inside. That inner machine's layers lie on a tmpfs: an overlay
# takes no upper layer on the outer machine's overlay.
check_maintainer_scripts() {
    install_tree
    cpack -G DEB -B "$scratch/package" --config "$build/CPackConfig.cmake" >/dev/null
    local deb
    deb=$(find "$scratch/package" -maxdepth 1 -name 'vpn-quillon_*.deb')
    "$installed/sandbox" "$machine" start
    inside_package() { inside sh -c "$1" check "$deb"; }
    # shellcheck disable=SC2016 # expanded inside
    inside_package 'dpkg -i "$1" >/dev/null'
    local folder=/var/lib/vpn-quillon/machine
    expect_eq "$(inside stat -c '%a %U' "$folder")" "700 root" "the machine's folder after the install"

    inside mount -t tmpfs -o mode=0700 tmpfs "$folder"
    inside /usr/lib/vpn-quillon/sandbox "$folder" start
    local inner
    inner=$(inside cat "$folder/init.pid")
    inside /usr/lib/vpn-quillon/sandbox "$folder" enter -- sh -c 'echo kept >/etc/ppp/marker'
    inside_package 'dpkg -r vpn-quillon >/dev/null'
    # shellcheck disable=SC2016 # expanded inside
    inside sh -c '! kill -0 "$1" 2>/dev/null' check "$inner" ||
        fail "the package's machine still runs after the removal"
    expect_eq "$(inside cat "$folder/upper/etc/ppp/marker")" kept "the machine's changes after a removal"
    inside test ! -e /usr/lib/vpn-quillon || fail "the removal left the installed tree"

    # The folder as the package made it, holding what a machine leaves there.
    inside umount "$folder"
    inside sh -c "mkdir -p $folder/upper/etc && echo kept >$folder/upper/etc/marker"
    inside_package 'dpkg -P vpn-quillon >/dev/null'
    inside test ! -e /var/lib/vpn-quillon || fail "the purge left /var/lib/vpn-quillon"
    # shellcheck disable=SC2016 # dpkg-query's field
    expect_eq "$(inside dpkg-query -W -f '${db:Status-Status}' vpn-quillon 2>/dev/null)" "" \
        "dpkg's record of the package after the purge"
}

check=${1:-}
[[ $# -eq 2 && $(type -t "check_$check") == function ]] || fail "usage: $0 CHECK BUILD_DIR"
"check_$check"
echo "passed: $check"
