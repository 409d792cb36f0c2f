#!/usr/bin/env bash
# Each test program runs alone as a developer starts it by hand: no display, no platform chosen, no run-time folder,
# nothing of CTest's environment. It must pass, and leave nothing in the temporary folder.
# Usage: standalone.sh TEST_PROGRAM...
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Open to all, as /tmp is: some suites hand folders in it to an unprivileged user.
chmod 755 "$scratch"
status=0
for program in "$@"; do
    name=$(basename "$program")
    mkdir -m 755 "$scratch/$name"
    if ! env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR TMPDIR="$scratch/$name" \
        "$program" >"$scratch/$name.log" 2>&1; then
        echo "FAIL: $name does not pass when run alone"
        tail -20 "$scratch/$name.log"
        status=1
    fi
    left=$(ls -A "$scratch/$name")
    if [ -n "$left" ]; then
        echo "FAIL: $name left in its temporary folder: $left"
        status=1
    fi
done
[ "$status" != 0 ] || echo "each of the $# test programs ran alone and left nothing behind"
exit "$status"
