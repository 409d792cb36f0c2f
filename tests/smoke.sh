#!/usr/bin/env bash
# Starts the real program on a private X server, as a user would: the control window appears, Escape ends the
# program cleanly, a second start is refused while the first runs, and a killed instance does not block the next.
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
# The splash comes first; then the refusal, a box that is not the control window.
isRefusal() { local w; w=$(windowOf "$1") && [ -n "$w" ] && ! xdotool getwindowgeometry "$w" | grep -q -e 'Geometry: 326x457' -e 'Geometry: 273x361'; }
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
echo "smoke test passed"
