#!/bin/sh
# Runs a benchmark binary inside a freshly booted sandbox machine, shut down and removed
# afterwards. Its standard error (the benchmark library's notes, Qt's chatter, the controller's
# log lines) goes to LOG and is shown only when it fails.
#
#   in-fresh-machine.sh BUILD LOG COMMAND...    BUILD: the build folder the machine boots from
set -eu
root="$(dirname "$(realpath "$0")")/.."
build=$(realpath "$1")
log=$2
shift 2
machine=$(mktemp -d "${TMPDIR:-/tmp}/quillon-bench-machine.XXXXXX")
discard_machine() {
    "$root/scripts/sandbox" "$machine" stop 2>/dev/null || true
    rm -rf "$machine"
}
trap discard_machine EXIT
trap 'exit 130' INT TERM
QUILLON_BUILD_DIR="$build" QUILLON_SANDBOX_NETNS=private "$root/scripts/sandbox" "$machine" start
status=0
"$root/scripts/sandbox" "$machine" enter -- "$@" 2>"$log" || status=$?
if [ "$status" -ne 0 ]; then
    cat "$log" >&2
    exit "$status"
fi
