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

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# expect_eq ACTUAL EXPECTED WHAT
expect_eq() {
    [[ $1 == "$2" ]] || fail "$3: expected '$2', got '$1'"
}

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

check=${1:-}
[[ $# -eq 2 && $(type -t "check_$check") == function ]] || fail "usage: $0 CHECK BUILD_DIR"
"check_$check"
echo "passed: $check"
