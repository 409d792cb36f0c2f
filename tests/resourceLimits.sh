#!/usr/bin/env bash
# The real program started on a private X server under limits on its threads (RLIMIT_NPROC 8, 16, 24) and its
# address space (RLIMIT_AS 400 MB, 1 GB), and without a window system, as an ordinary user (the thread limit does
# not bind root): each start shows the control window, or says in a box or in one line on standard error that it
# cannot start, within 5 s; SIGTERM ends it in every state within 5 s; and a start that could not run holds no
# instance lock. Prints one Qt-Test-style line per case, for scripts/reliabilityReport.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/support/programOnX.sh" "$1"

user=zeltest
if [ "$(id -u)" = 0 ]; then
    id "$user" >/dev/null 2>&1 ||
        useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" ||
        id "$user" >/dev/null 2>&1 || fail "no user $user"
    asUser=(setpriv --reuid "$user" --regid "$user" --clear-groups)
    chmod 711 "$work"
else
    asUser=()
fi
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

# limited NAME PRLIMIT-OPTION: starts the program under the limit, in a home of its own, and sets pid and started.
limited() {
    local home=$work/$1
    mkdir -p "$home/config" "$home/runtime"
    chmod 700 "$home/runtime"
    [ "$(id -u)" != 0 ] || chown -R "$user:" "$home"
    "${asUser[@]}" env -i PATH="$PATH" DISPLAY="${display:-$DISPLAY}" QT_QPA_PLATFORM=xcb HOME="$home" XDG_CONFIG_HOME="$home/config" \
        XDG_RUNTIME_DIR="$home/runtime" prlimit "$2" -- "$program" >"$work/$1.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    started=$(now)
}

# What the start has come to: running (the control window), refused (a box), ended, or nothing yet.
outcome() {
    if ! isRunning "$pid"; then echo ended; elif isControlWindow "$pid" 2>/dev/null; then echo running
    elif isRefusal "$pid" 2>/dev/null; then echo refused; else echo starting; fi
}
settled() { [ "$(outcome)" != starting ]; }

# One case: within 5 s the start runs, refuses or ends (with a status other than 0 and a line on standard error);
# then SIGTERM ends it within 5 s.
tryStart() {
    local name=$1 case="resourceLimits::start($1)" state took code=0
    limited "$name" "$2"
    waitFor -t 5 settled || true
    state=$(outcome)
    took=$(since "$started")
    if [ "$state" = starting ]; then
        echo "FAIL!  : $case neither ran nor ended within 5 s ($(tr '\n' ' ' <"$work/$name.log" | cut -c1-200))"
        failed=1
        return
    fi
    local termAt
    termAt=$(now)
    kill -TERM "$pid" 2>/dev/null || true
    if ! waitFor -t 5 eval '! isRunning "$pid"'; then
        echo "FAIL!  : $case $state after ${took} s, and SIGTERM did not end it within 5 s"
        failed=1
        return
    fi
    wait "$pid" || code=$?
    local what="$state after $took s"
    case $state in
    refused) what="$what: \"$(head -1 "$work/$name.log" | cut -c1-60)...\" in a box" ;;
    ended)
        [ "$code" != 0 ] && [ "$(wc -l <"$work/$name.log")" = 1 ] || {
            echo "FAIL!  : $case ended with status $code, saying: $(tr '\n' ' ' <"$work/$name.log" | cut -c1-300)"
            failed=1
            return
        }
        what="$what, status $code: \"$(tail -1 "$work/$name.log" | cut -c1-60)\""
        ;;
    esac
    [ "$state" = ended ] || what="$what; SIGTERM ended it in $(since "$termAt") s, status $code"
    echo "QINFO  : $case $what"
    echo "PASS   : $case"
}

failed=0
tryStart "nproc=8" --nproc=8
tryStart "nproc=16" --nproc=16
tryStart "nproc=24" --nproc=24
# AddressSanitizer reserves terabytes of address space for itself: under it these limits test nothing but that.
if ldd "$program" | grep -q libasan; then
    echo "SKIP   : resourceLimits::start(as=...) the sanitizer build cannot run under an address space limit"
else
    tryStart "as=400M" --as=400000000
    tryStart "as=1G" --as=1000000000
fi
display=:9999 tryStart "no window system" --nofile=1024

# A start that cannot run holds no lock: while it shows why, a start without limits gets the control window.
case="resourceLimits::refusedStartHoldsNoLock()"
limited refusedLock --nproc=8
if waitFor -t 5 settled && [ "$(outcome)" != running ]; then
    "$program" 2>"$work/afterRefused.log" &
    free=$!
    pids+=("$free")
    if waitFor isControlWindow "$free"; then
        echo "QINFO  : $case beside a start that could not run ($(outcome)), the next start showed the control window"
        echo "PASS   : $case"
    else
        echo "FAIL!  : $case a start beside one that could not run was refused"
        failed=1
    fi
    kill -TERM "$free" "$pid" 2>/dev/null || true
else
    echo "FAIL!  : $case the start under 8 threads ran or hung: $(outcome)"
    failed=1
fi
[ "$failed" = 0 ] && echo "resource limits test passed"
exit "$failed"
