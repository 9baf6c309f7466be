#!/bin/bash
# Checks of the sandbox machine (scripts/sandbox), one check a run:
#   tests/sandbox/machine-checks.sh CHECK
# Each check boots machines in a folder of its own under /tmp and removes it afterwards; the
# machine's binaries come from the environment scripts/sandbox documents.
set -euo pipefail

here=$(dirname "$(realpath "$0")")
repo=$(realpath "$here/../..")
sandbox="$repo/scripts/sandbox"
scratch=$(mktemp -d /tmp/quillon-check.XXXXXX)
machine="$scratch/machine"

clean_up() {
    "$sandbox" "$machine" stop 2>/dev/null || true
    ! mountpoint -q "$scratch" || umount -l "$scratch"
    rm -rf "$scratch"
}
trap clean_up EXIT

# shellcheck source=tests/support/expectations.sh
source "$repo/tests/support/expectations.sh"

sandbox() { "$sandbox" "$machine" "$@"; }
inside() { "$sandbox" "$machine" enter -- "$@"; }

# The exit status of a command (its output dropped), without stopping the check.
status_of() {
    local status=0
    "$@" >/dev/null || status=$?
    echo "$status"
}

# Polls a command inside for up to ten seconds until it succeeds.
eventually_inside() {
    local tries=100
    until inside "$@"; do
        ((--tries > 0)) || return 1
        sleep 0.1
    done
}

# --- the checks ---------------------------------------------------------------------------------

check_boots_and_enters() {
    sandbox start
    expect_eq "$(sandbox status)" "running (init pid $(cat "$machine/init.pid"))" "status"
    expect_eq "$(inside cat /proc/1/comm)" sandbox-init "the machine's PID 1"
    expect_eq "$(inside findmnt -n -o FSTYPE /)" overlay "the machine's root"
    expect_eq "$(status_of inside sh -c 'exit 7')" 7 "the command's exit status"
    expect_eq "$(echo through | inside cat)" through "standard input"
    expect_eq "$(inside sh -c 'echo complaint >&2' 2>&1 >/dev/null)" complaint "standard error"
    expect_eq "$(QUILLON_CHECK_VALUE=passed inside printenv QUILLON_CHECK_VALUE)" passed \
        "the environment"
    expect_eq "$(cd /var/log && inside pwd)" /var/log "the working folder"
    expect_eq "$(cd "$machine/root" && inside pwd)" / "a working folder missing inside"
    grep -qF "$machine" /proc/self/mountinfo && fail "the host sees the machine's mounts"
    expect_eq "$(inside ls -A "$machine")" "" "the machine's own folder, seen inside"

    local refusal
    refusal=$(sandbox start 2>&1) && fail "a second start of a running machine succeeded"
    [[ $refusal == *"already runs in $machine"* ]] || fail "unclear refusal: $refusal"
    expect_eq "$(inside cat /proc/1/comm)" sandbox-init "the machine after a refused start"
}

check_refuses_what_cannot_boot() {
    local refusal
    refusal=$(QUILLON_SANDBOX_INIT=/nonexistent/init sandbox start 2>&1) &&
        fail "a machine booted without an init"
    [[ $refusal == *"no init at /nonexistent/init"* ]] || fail "unclear refusal: $refusal"
    refusal=$("$sandbox" "$scratch/with,comma" start 2>&1) && fail "an unusable folder name booted"
    [[ $refusal == *"may not hold blanks, commas"* ]] || fail "unclear refusal: $refusal"

    # A boot that does not finish in time is abandoned, its processes included.
    printf '#!/bin/sh\nexec sleep 60\n' >"$scratch/hanging-runner"
    chmod +x "$scratch/hanging-runner"
    refusal=$(QUILLON_STARTUP_ITEMS="$scratch/hanging-runner" QUILLON_SANDBOX_BOOT_TIMEOUT=1 \
        sandbox start 2>&1) && fail "a hanging boot counted as booted"
    [[ $refusal == *"did not boot"* ]] || fail "unclear report: $refusal"
    expect_eq "$(status_of sandbox status)" 1 "the status after a failed boot"
    expect_eq "$(status_of inside true)" 125 "enter after a failed boot"
}

check_mac_shape() {
    local daemon="$scratch/daemon-build"
    printf 'first build\n' >"$daemon"
    chmod +x "$daemon"
    QUILLON_VPND=$daemon sandbox start
    local folder
    for folder in /Library/Preferences/SystemConfiguration /Library/StartupItems /etc/ppp \
        /var/log/ppp /usr/local; do
        inside test -d "$folder" || fail "no folder $folder inside"
    done
    expect_eq "$(inside getent group wheel | cut -d: -f3)" 0 "the gid of wheel"
    expect_eq "$(inside getent group admin | cut -d: -f3)" 80 "the gid of admin"
    expect_eq "$(inside sh -c 'touch /etc/ppp/owned && /usr/sbin/chown root:wheel /etc/ppp/owned &&
        stat -c %g /etc/ppp/owned && /usr/sbin/chown root:admin /etc/ppp/owned &&
        stat -c %g /etc/ppp/owned' | tr '\n' ' ')" "0 80 " "the groups of a file given to wheel, then admin"
    expect_eq "$(inside readlink /usr/sbin/chown)" "$(realpath "$(type -P chown)")" \
        "the link /usr/sbin/chown"
    inside cmp -s /usr/sbin/vpnd "$daemon" || fail "/usr/sbin/vpnd is not our VPN daemon"

    # The next boot puts every piece back as it was, once, and installs the daemon rebuilt since.
    inside sh -c 'sed -i "s/^admin:x:80:/admin:x:999:/" /etc/group && rm -r /Library /usr/sbin/chown'
    printf 'second build\n' >"$daemon"
    sandbox stop
    QUILLON_VPND=$daemon sandbox start
    expect_eq "$(inside getent group admin | cut -d: -f3)" 80 "the gid of admin after a reboot"
    expect_eq "$(inside grep -c -e '^wheel:' -e '^admin:' /etc/group)" 2 \
        "the lines of wheel and admin after a reboot"
    inside test -d /Library/StartupItems || fail "no /Library/StartupItems after a reboot"
    inside test -L /usr/sbin/chown || fail "no /usr/sbin/chown after a reboot"
    inside cmp -s /usr/sbin/vpnd "$daemon" || fail "the rebuilt daemon was not installed"
}

# What the host has at the paths a machine creates or changes inside.
host_snapshot() {
    local path
    for path in /Library /etc/ppp /var/log/ppp /usr/local /usr/sbin/chown /usr/sbin/vpnd; do
        if [[ -e $path || -L $path ]]; then
            echo "$path: $(stat -c '%F %u:%g %a' "$path")"
            [[ ! -d $path ]] || ls -A "$path"
        else
            echo "$path: absent"
        fi
    done
    sha256sum /etc/group
    ls -A /
}

check_host_untouched() {
    local before
    before=$(host_snapshot)
    sandbox start
    inside sh -c 'echo "noauth" >/etc/ppp/options && touch /new-entry-at-the-top &&
        echo "staff2:x:81:" >>/etc/group && mkdir -p /Library/Preferences/SystemConfiguration/x'
    [[ -f $machine/upper/etc/ppp/options ]] || fail "a write inside did not land in the machine's folder"
    expect_eq "$(host_snapshot)" "$before" "the host while a machine runs"
    sandbox stop
    expect_eq "$(host_snapshot)" "$before" "the host after a machine's boot and shutdown"
}

check_writes_persist() {
    sandbox start
    inside sh -c 'echo kept >/etc/ppp/marker && rm /etc/hostname'
    sandbox stop
    sandbox start
    expect_eq "$(inside cat /etc/ppp/marker)" kept "a file written before the shutdown"
    inside test ! -e /etc/hostname || fail "a file removed before the shutdown came back"
}

# The start time of host process $1, which tells it from a later process given the same pid.
start_time_of() {
    awk '{ sub(/.*\) /, ""); print $20 }' "/proc/$1/stat" 2>/dev/null || true
}

# "PID START_TIME" of each host process in the machine's PID namespace.
machine_processes() {
    local namespace process
    namespace=$(readlink "/proc/$(cat "$machine/init.pid")/ns/pid")
    for process in /proc/[0-9]*; do
        [[ $(readlink "$process/ns/pid" 2>/dev/null) == "$namespace" ]] || continue
        echo "${process#/proc/} $(start_time_of "${process#/proc/}")"
    done
}

check_shutdown_ends_everything() {
    sandbox start
    # A daemon, and one that ignores the request to end and has to be killed.
    inside sh -c 'setsid sleep 1000 </dev/null >/dev/null 2>&1 &
        setsid sh -c "trap \"\" TERM; sleep 1000" </dev/null >/dev/null 2>&1 &'
    # shellcheck disable=SC2016 # expanded inside
    eventually_inside sh -c '[ "$(ps -e -o comm= | grep -c "^sleep$")" -eq 2 ]' ||
        fail "the processes left behind by a command that quit do not run"
    local processes pid start_time
    processes=$(machine_processes)
    (($(wc -l <<<"$processes") >= 4)) || fail "the machine's processes are not all seen: $processes"
    sandbox stop
    expect_eq "$(status_of sandbox status)" 1 "the status after a shutdown"
    while read -r pid start_time; do
        [[ $(start_time_of "$pid") != "$start_time" ]] || fail "process $pid outlived the shutdown"
    done <<<"$processes"
    expect_eq "$(status_of inside true)" 125 "enter after a shutdown"
}

# Waits up to ten seconds for the machine to run.
eventually_running() {
    local tries=100
    until sandbox status >/dev/null; do
        ((--tries > 0)) || return 1
        sleep 0.1
    done
}

# The foreground run, as systemd's service: readiness told on the notify socket once the machine is
# up, its console on the run's output, a shutdown on SIGTERM, and the run's end, with status 0,
# whether it was signalled or the machine was stopped from elsewhere.
check_runs_in_the_foreground() {
    local socket="$scratch/notify" told="$scratch/told" run status=0
    # A datagram socket in systemd's place, which keeps the first message it is told.
    python3 -c 'import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(sys.argv[1])
s.settimeout(120)
open(sys.argv[2], "wb").write(s.recv(4096))' "$socket" "$told" &
    local listener=$!
    until [[ -S $socket ]]; do sleep 0.1; done
    NOTIFY_SOCKET=$socket "$sandbox" "$machine" run >"$scratch/output" 2>&1 &
    run=$!
    wait "$listener" || fail "no readiness was told"
    expect_eq "$(tr '\n' ' ' <"$told")" \
        "READY=1 STATUS=the machine runs (init pid $(cat "$machine/init.pid"))" "what systemd is told"
    expect_eq "$(inside cat /proc/1/comm)" sandbox-init "the machine's PID 1 once it is told up"
    grep -qF "sandbox: booting $machine" "$scratch/output" || fail "no console on the run's output"
    kill -TERM "$run"
    wait "$run" || status=$?
    expect_eq "$status" 0 "the run's exit status after its SIGTERM"
    expect_eq "$(status_of sandbox status)" 1 "the status after the run's SIGTERM"

    "$sandbox" "$machine" run >/dev/null 2>&1 &
    run=$!
    eventually_running || fail "the second run does not boot"
    sandbox stop
    wait "$run" || status=$?
    expect_eq "$status" 0 "the run's exit status after a stop from elsewhere"
}

check_reaps_orphans() {
    sandbox start
    local orphans
    orphans=$(inside sh -c 'for i in 1 2 3 4 5; do sleep 2 </dev/null >/dev/null 2>&1 & done; echo $!')
    expect_eq "$(inside ps -o ppid= -p "$orphans" | tr -d ' ')" 1 "the parent of an orphan"
    eventually_inside sh -c "! ps -p $orphans >/dev/null" || fail "the orphans do not end"
    expect_eq "$(inside ps -e -o stat= | grep -c '^Z' || true)" 0 "zombies after the orphans ended"
}

check_daemon_query() {
    local query
    query=$(sed -n 's/.*kDaemonQuery = "\(.*\)";$/\1/p' "$repo/app/controller/DaemonQuery.h")
    [[ -n $query ]] || fail "no daemon query in app/controller/DaemonQuery.h"
    sandbox start
    expect_eq "$(inside sh -c "$query")" "" "the daemon query without a daemon"
    local daemon
    daemon=$(inside sh -c 'cp /bin/sleep /usr/sbin/vpnd && exec /usr/sbin/vpnd 1000 \
        </dev/null >/dev/null 2>&1 & echo $!')
    expect_eq "$(inside sh -c "$query")" "$daemon" "the daemon query with a daemon"
}

check_boot_runs_startup_items() {
    export QUILLON_STARTUP_ITEMS="$here/boot-recorder.sh"
    sandbox start
    expect_eq "$(inside cat /var/log/boots)" "boot" "the boots recorded after the first start"
    sandbox stop
    sandbox start
    expect_eq "$(inside cat /var/log/boots | tr '\n' ' ')" "boot boot " "the boots after a reboot"
}

# A machine folder, and a checkout with the machine's programs, on a file system of their own: a
# tmpfs over this check's folder, mounted in a mount namespace of the check's own, which the host
# never sees. The machine's root shows only the host's root file system.
check_boots_from_another_file_system() {
    if [[ -z ${QUILLON_CHECK_OWN_MOUNTS:-} ]]; then
        clean_up
        trap - EXIT
        QUILLON_CHECK_OWN_MOUNTS=yes exec unshare --mount --propagation private -- "$0" \
            boots_from_another_file_system
    fi
    mount -t tmpfs -o mode=0700 tmpfs "$scratch"
    expect_eq "$(findmnt -n -o FSTYPE "$scratch")" tmpfs "the machine folder's file system"
    local checkout="$scratch/checkout" program
    mkdir -p "$checkout/scripts" "$checkout/resources" "$checkout/build"
    cp "$sandbox" "$checkout/scripts/sandbox"
    cp -R "$repo/resources/polkit" "$checkout/resources/"
    export QUILLON_STARTUP_ITEMS="$here/boot-recorder.sh"
    for program in QUILLON_SANDBOX_INIT QUILLON_VPND QUILLON_STARTUP_ITEMS \
        QUILLON_PRIVILEGED_HELPER; do
        cp "${!program}" "$checkout/build/"
        export "$program=$checkout/build/$(basename "${!program}")"
    done
    sandbox="$checkout/scripts/sandbox"

    sandbox start
    expect_eq "$(inside cat /proc/1/comm)" sandbox-init "the machine's PID 1"
    expect_eq "$(inside cat /var/log/boots)" boot "the boots recorded by the startup items"
    expect_eq "$(inside sh -c 'sha256sum </usr/sbin/vpnd')" "$(sha256sum <"$QUILLON_VPND")" \
        "the machine's VPN daemon"
    inside test -f /usr/share/polkit-1/actions/com.vpnquillon.privileged-helper.policy ||
        fail "no polkit action in the machine"
    inside sh -c 'echo kept >/etc/ppp/marker'
    expect_eq "$(cat "$machine/upper/etc/ppp/marker")" kept "a write inside, in the machine's folder"
    sandbox stop
    sandbox start
    expect_eq "$(inside cat /etc/ppp/marker)" kept "the write after a reboot"
}

# The application where a Mac keeps it, for a user of the machine, though its bundle lies below a
# folder only root may enter (as a checkout under a folder of mktemp -d does).
check_application_for_every_user() {
    local private="$scratch/private" bundle="$scratch/private/VPN Quillon.app"
    local installed="/Applications/VPN Quillon.app"
    mkdir -m 0700 "$private"
    mkdir -p "$bundle/Contents/MacOS" "$bundle/Contents/Resources"
    echo layout >"$bundle/Contents/Resources/MainWindow.ui"
    printf '#!/bin/sh\necho launched\n' >"$bundle/Contents/MacOS/VPN Quillon"
    chmod 0755 "$bundle/Contents/MacOS/VPN Quillon"
    QUILLON_APPLICATION=$bundle sandbox start
    as_nobody() { inside setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; }
    expect_eq "$(as_nobody cat "$installed/Contents/Resources/MainWindow.ui")" layout \
        "the layout, read by a user"
    expect_eq "$(as_nobody "$installed/Contents/MacOS/VPN Quillon")" launched \
        "the application, run by a user"
    echo rebuilt >"$bundle/Contents/Resources/MainWindow.ui"
    expect_eq "$(as_nobody cat "$installed/Contents/Resources/MainWindow.ui")" rebuilt \
        "the layout after a rebuild"
    expect_eq "$(status_of inside touch "$installed/Contents/Resources/written" 2>/dev/null)" 1 \
        "a write into the application from inside"
}

check=${1:-}
[[ $(type -t "check_$check") == function ]] || fail "no such check: '$check'"
"check_$check"
echo "passed: $check"
