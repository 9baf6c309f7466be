#!/bin/bash
# A started server comes back after a reboot: start it in a fresh machine, quit, check the daemon
# still runs, shut the machine down, boot it again and check that the startup item started the
# daemon and that a launch shows the server started.
#   boot-test.sh BOOT_STEPS_BINARY
set -euo pipefail

steps=$1
sandbox=$(dirname "$(realpath "$0")")/../../scripts/sandbox
machine=$(mktemp -d /tmp/quillon-boot.XXXXXX)
trap '"$sandbox" "$machine" stop >/dev/null 2>&1 || true; rm -rf "$machine"' EXIT

daemon_ids() { "$sandbox" "$machine" enter -- sh -c "ps -Ajc | grep vpnd | tr -s ' ' | cut -d ' ' -f 2"; }

"$sandbox" "$machine" start
"$sandbox" "$machine" enter -- "$steps" --gtest_filter=BootSteps.StartTheServerAndQuit
before=$(daemon_ids)
[ -n "$before" ] || { echo "boot-test: the daemon stopped when the app quit" >&2; exit 1; }

"$sandbox" "$machine" stop
"$sandbox" "$machine" start
after=$(daemon_ids)
[ -n "$after" ] || { echo "boot-test: no daemon after the reboot" >&2; exit 1; }

"$sandbox" "$machine" enter -- "$steps" --gtest_filter=BootSteps.LaunchAfterTheBootShowsTheServerStarted
echo "boot-test: daemon $before before the reboot, $after after it"
