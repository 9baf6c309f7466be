#!/bin/bash
# A screen reader's view, from outside the sandbox machine, of the application running inside it:
# a session bus and an X display of this test's own, a machine booted with that bus bound in, the
# application launched inside, and its accessible tree read here over AT-SPI.
#
#   tests/gui/atspi-from-outside.sh TREE_READER APPLICATION
#
# The machine's binaries come from the environment scripts/sandbox documents. The accessibility
# bus and its registry are started by the session bus on demand, as on a desktop.
set -euo pipefail

reader=$1
app=$2
here=$(dirname "$(realpath "$0")")
sandbox="$(realpath "$here/../..")/scripts/sandbox"

if [[ $(id -u) -ne 0 ]]; then
    echo "SKIP: booting a sandbox machine needs root"
    exit 77
fi

scratch=$(mktemp -d /tmp/quillon-atspi.XXXXXX)
machine="$scratch/machine"
runtime="$scratch/runtime"
mkdir -m 0700 "$runtime"
pids=()

clean_up() {
    "$sandbox" "$machine" stop 2>/dev/null || true
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap clean_up EXIT

fail() {
    echo "FAIL: $*" >&2
    [[ ! -s $scratch/tree ]] || sed 's/^/    /' "$scratch/tree" >&2
    [[ ! -s $scratch/app.log ]] || sed 's/^/    app: /' "$scratch/app.log" >&2
    exit 1
}

# Waits a bounded while for a condition: the programs started here take their time to come up.
wait_for() {
    local tenths=300
    until "$@"; do
        ((tenths-- > 0)) || return 1
        sleep 0.1
    done
}

export XDG_RUNTIME_DIR=$runtime
export DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus"
dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile \
    --syslog-only &
pids+=($!)
wait_for test -S "$runtime/bus" || fail "the session bus did not start"

exec 5>"$scratch/display"
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
exec 5>&-
wait_for test -s "$scratch/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$scratch/display")"

mkdir -p "$scratch/config/VPN Quillon"
printf '[General]\ndonated=true\n' >"$scratch/config/VPN Quillon/VPN Quillon.conf"

QUILLON_SANDBOX_SHARE="$(dirname "$(dirname "$(dirname "$app")")"):$scratch/config" \
    "$sandbox" "$machine" start
"$sandbox" "$machine" enter -- test -S "$runtime/bus" ||
    fail "the machine does not see the session bus's socket"

XDG_CONFIG_HOME="$scratch/config" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    "$sandbox" "$machine" enter -- "$app" >"$scratch/app.log" 2>&1 &
pids+=($!)

"$reader" "VPN Quillon" >"$scratch/tree" || fail "no accessible tree read"

# expect ROLE NAME [STATE] [ACTION]: an object of that role and name, with that state and action
expect() {
    awk -F'\t' -v role="$1" -v name="$2" -v state="${3:-}" -v action="${4:-}" '
        { sub(/^ +/, "", $1) }
        $1 == role && $2 == name && index($3, state) && index($4, action) { found = 1 }
        END { exit !found }' "$scratch/tree" ||
        fail "no $1 \"$2\"${3:+ that is $3}${4:+ with the action $4}"
}

expect "push button" "VPN server: stopped" focusable Press
expect "graphic" "Status light: red, stopped"
expect "label" "Stopped"
for field in "User name:" "Password:" "Shared secret:" "This machine's IP:" "From:" "To:" \
    "Primary:" "Secondary:" "Search domain:"; do
    expect "text" "$field" editable
done
expect "check box" "Serve DNS from this machine" focusable Toggle
for item in "Start/Stop Server" "Save Settings" "Reload Settings" "Quit"; do
    expect "menu item" "$item" "" Press
done
unnamed=$(awk -F'\t' '{ sub(/^ +/, "", $1) }
    ($1 == "push button" || $1 == "text" || $1 == "check box" || $1 == "graphic") && $2 == ""' \
    "$scratch/tree")
[[ -z $unnamed ]] || fail "controls without a name: $unnamed"
echo "PASS: the application's controls, the switch and the light read over AT-SPI from outside"
