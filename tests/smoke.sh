#!/usr/bin/env bash
# Starts the real program on a private X server, as a user would: the control window appears, Escape ends the
# program cleanly, a second start is refused while the first runs, a killed instance does not block the next, and
# same-instant starts with three spellings of the runtime folder give one control window.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/support/programOnX.sh" "$1"

press() { xdotool windowfocus --sync "$1" && xdotool key "$2"; }
endsCleanly() { local code=0; wait "$1" || code=$?; [ "$code" = 0 ] || echo "exit code $code"; [ "$code" = 0 ]; }

"$program" 2>"$work/first.log" &
first=$!
pids+=("$first")
waitFor isControlWindow "$first" || fail "the control window did not appear"

"$program" 2>"$work/second.log" &
second=$!
pids+=("$second")
waitFor isRefusal "$second" || fail "the second start showed no refusal"
press "$(windowOf "$second")" Return
endsCleanly "$second" || fail "the refused start did not end cleanly"

press "$(windowOf "$first")" Escape
endsCleanly "$first" || fail "Escape did not end the program cleanly"

"$program" 2>"$work/killed.log" &
killed=$!
pids+=("$killed")
waitFor isControlWindow "$killed" || fail "the control window did not appear again"
kill -9 "$killed"
wait "$killed" 2>/dev/null || true

"$program" 2>"$work/after.log" &
after=$!
pids+=("$after")
waitFor isControlWindow "$after" || fail "a start after a killed instance was refused"
press "$(windowOf "$after")" Escape
endsCleanly "$after" || fail "Escape did not end the program cleanly"

# Three starts at one instant, the runtime folder spelled three ways: one control window, two refusals.
runtime=$XDG_RUNTIME_DIR
XDG_RUNTIME_DIR=$runtime "$program" 2>"$work/spelled1.log" &
spelled=($!)
XDG_RUNTIME_DIR=$runtime/ "$program" 2>"$work/spelled2.log" &
spelled+=($!)
# Without a runtime folder the toolkit makes one in the temporary folder: the test's own, so nothing is left behind.
mkdir -p "$work/tmp"
env -u XDG_RUNTIME_DIR TMPDIR="$work/tmp" "$program" 2>"$work/spelled3.log" &
spelled+=($!)
pids+=("${spelled[@]}")
oneControlWindow() {
    local start windows=0 refusals=0
    for start in "${spelled[@]}"; do
        if isControlWindow "$start"; then windows=$((windows + 1)); elif isRefusal "$start"; then refusals=$((refusals + 1)); fi
    done
    [ "$windows" = 1 ] && [ "$refusals" = 2 ]
}
waitFor oneControlWindow || fail "three spellings of the runtime folder did not give one control window"
for start in "${spelled[@]}"; do
    if isControlWindow "$start"; then press "$(windowOf "$start")" Escape; else press "$(windowOf "$start")" Return; fi
    endsCleanly "$start" || fail "a start with a spelled runtime folder did not end cleanly"
done
echo "smoke test passed"
