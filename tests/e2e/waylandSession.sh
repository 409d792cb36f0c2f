# Sourced by journeys.sh for ZEL_SESSION=wayland: the same journeys on a headless sway, with the desktop's start,
# the input and the screenshots of a Wayland session in place of the X ones.
# sway refuses to run as root: as root, the compositor and the program run as an ordinary user of the tests' own;
# the tools that only talk to the compositor (swaymsg, grim, our virtual input) reach its sockets as root.
waylandUser=zel-wayland
desktopGrey="63 63 63" # sway's background without a wallpaper
# The prefix that runs a command as that user (empty for an ordinary user); setpriv becomes the
# command in the same process, so $! of "${asUser[@]}" COMMAND & is the command's PID.
asUser=()
[ "$(id -u)" != 0 ] || asUser=(setpriv --reuid="$waylandUser" --regid="$waylandUser" --init-groups)

# startDesktop WIDTHxHEIGHT: sway on one headless output, a user with empty home and settings folders, and the
# virtual keyboard and pointer that give the seat its input.
startDesktop() {
    if [ "$(id -u)" = 0 ]; then
        # Journeys run side by side: one of them makes the user, the others find it made.
        id -u "$waylandUser" >/dev/null 2>&1 ||
            useradd --system --no-create-home --shell /usr/sbin/nologin "$waylandUser" 2>/dev/null ||
            id -u "$waylandUser" >/dev/null || fail "no user $waylandUser"
    fi
    export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=wayland
    unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    cat >"$work/sway.config" <<END
output HEADLESS-1 resolution $1 position 0 0
default_border none
default_floating_border none
focus_follows_mouse no
xwayland disable
END
    [ "$(id -u)" = 0 ] && chown -R "$waylandUser:$waylandUser" "$work"
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        "${asUser[@]}" sway --config "$work/sway.config" >"$work/sway.log" 2>&1 &
    pids+=($!)
    swayUp() { compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" && compgen -G "$XDG_RUNTIME_DIR/wayland-*.lock"; }
    waitFor swayUp || fail "sway did not start: $(tail -5 "$work/sway.log")"
    local lock
    lock=$(compgen -G "$XDG_RUNTIME_DIR/wayland-*.lock" | head -1)
    export WAYLAND_DISPLAY
    WAYLAND_DISPLAY=$(basename "$lock" .lock)
    SWAYSOCK=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" | head -1)
    export SWAYSOCK
    waitFor swaymsg -t get_outputs || fail "sway does not answer"
    # The keyboard takes its commands through a pipe that stays open on descriptor 9.
    mkfifo "$work/input"
    "$ZEL_VIRTUAL_INPUT" <"$work/input" >"$work/virtualInput.log" 2>&1 &
    pids+=($!)
    exec 9>"$work/input"
    waitFor grep -q ready "$work/virtualInput.log" || fail "no virtual input: $(cat "$work/virtualInput.log")"
    screenWidth=${1%x*} screenHeight=${1#*x}
}

startProgram() {
    "${asUser[@]}" "$program" >>"$work/program.log" 2>&1 &
    pids+=($!)
    printf -v "$1" %s $!
}

# The visible windows of a process, "id width height x y" a line, from sway's tree. A Wayland window that is hidden
# and shown again is a new window to the compositor, so the id names what stays: "PID:WIDTH:HEIGHT".
windowsOf() {
    swaymsg -t get_tree 2>/dev/null | jq -r --argjson pid "$1" --arg name "${2:-}" '
        .. | objects | select(.pid? == $pid and .visible == true and ((.name // "") | test($name)))
        | "\(.pid):\(.rect.width):\(.rect.height) \(.rect.width) \(.rect.height) \(.rect.x) \(.rect.y)"'
}
# windowNow ID: "container x y" of the window that id names now.
windowNow() {
    local pid width height
    IFS=: read -r pid width height <<<"$1"
    swaymsg -t get_tree | jq -r --argjson pid "$pid" --argjson w "$width" --argjson h "$height" '
        [.. | objects | select(.pid? == $pid and .visible == true and .rect.width == $w and .rect.height == $h)]
        | first | select(.) | "\(.id) \(.rect.x) \(.rect.y)"' | grep .
}
titled() { windowsOf "$1" "^$2\$" | head -1 | cut -d' ' -f1 | grep .; }
# click WINDOW X Y: a left click at a point of a window (pixels from its top-left corner).
click() {
    local container x y
    read -r container x y <<<"$(windowNow "$1")" || return 1
    swaymsg -q seat seat0 cursor set $((x + $2)) $((y + $3)) &&
        swaymsg -q seat seat0 cursor press button1 && swaymsg -q seat seat0 cursor release button1 || return 1
    # A headless output draws the pointer into the screenshots: it waits at the right edge, past the windows and
    # the show's labels, where no check looks.
    swaymsg -q seat seat0 cursor set $((screenWidth - 1)) $((screenHeight / 2))
}
# clickBurst WINDOW X Y: left clicks at a point of a window, as fast as the compositor takes them.
clickBurst() {
    local container x y
    read -r container x y <<<"$(windowNow "$1")" || return 1
    swaymsg -q seat seat0 cursor set $((x + $2)) $((y + $3)) || return 1
    for _ in $(seq 20); do
        swaymsg -q seat seat0 cursor press button1 && swaymsg -q seat seat0 cursor release button1 || return 1
    done
    swaymsg -q seat seat0 cursor set $((screenWidth - 1)) $((screenHeight / 2))
}
# jumpTo WINDOW FOLDER: as on X, but with the box's text selected by Ctrl+A as well (the box selects it itself only
# when the click gives it the focus, in the event loop's next pass), and the typing starts once the selection is on
# the screen: keys that came before the click was handled would land beside the old text. Under X the click and
# the typing are far enough apart; here they are not when the machine is busy.
jumpTo() {
    local path="C:${2//\//\\}" container x y
    clickControl "$1" txtJump
    xdotool key ctrl+a
    read -r container x y <<<"$(windowNow "$1")"
    boxSelected() {
        grim -t ppm -g "$((x + 10)),$((y + 8)) 300x14" "$work/jumpBox.ppm" &&
            [ "$("$probe" box "$work/jumpBox.ppm" 0 0 300 14 48 140 198 30)" != none ]
    }
    waitFor -t 5 boxSelected || fail "the jump box did not select its text"
    xdotool type --delay 10 "$path"
    xdotool key Return
}
# The show window once it is on the screen: sway lists a window as soon as it maps it, before its first frame is
# shown, and a person presses keys only at a show they see. The desktop's grey gone from the screen's left edge
# tells it.
showWindow() {
    windowSized "$1" "$screenWidth" "$screenHeight" >/dev/null || return 1
    grim -t ppm -g "0,$((screenHeight / 2)) 1x1" "$work/edge.ppm" &&
        [ "$("$probe" pixel "$work/edge.ppm" 0 0)" != "$desktopGrey" ] || return 1
    windowSized "$1" "$screenWidth" "$screenHeight"
}
focus() {
    local container
    container=$(windowNow "$1" | cut -d' ' -f1) && swaymsg -q "[con_id=$container] focus"
}

# What the journeys ask of xdotool and ImageMagick, done the Wayland way: keys and text by our virtual keyboard,
# screenshots by grim.
# keyboard COMMAND: one command to the virtual keyboard; returns once it has been typed.
keyboard() {
    local answers
    answers=$(grep -c -e '^ok$' -e '^failed$' "$work/virtualInput.log" || true)
    printf '%s\n' "$*" >&9
    answered() { [ "$(grep -c -e '^ok$' -e '^failed$' "$work/virtualInput.log")" -gt "$answers" ]; }
    waitFor answered || fail "the virtual keyboard did not answer '$*'"
    [ "$(tail -1 "$work/virtualInput.log")" = ok ] || fail "the virtual keyboard could not type '$*'"
}
xdotool() {
    local command=$1
    shift
    case $command in
    key) keyboard key "$@" ;;
    type)
        [ "$1" = --delay ] && shift 2
        keyboard type "$*"
        ;;
    *) fail "xdotool $command has no Wayland stand-in" ;;
    esac
}
import() { grim "${@: -1}"; }
