# Sourced by journeys.sh for ZEL_SESSION=wayland: the same journeys on a headless sway, with the desktop's start,
# the input and the screenshots of a Wayland session in place of the X ones.
# sway refuses to run as root: as root, the compositor and the program run as an ordinary user of the tests' own;
# the tools that only talk to the compositor (swaymsg, grim, wtype) reach its sockets as root.
waylandUser=zel-wayland
# The prefix that runs a command as that user (empty for an ordinary user); setpriv becomes the
# command in the same process, so $! of "${asUser[@]}" COMMAND & is the command's PID.
asUser=()
[ "$(id -u)" != 0 ] || asUser=(setpriv --reuid="$waylandUser" --regid="$waylandUser" --init-groups)

# startDesktop WIDTHxHEIGHT: sway on one headless output (the pointer hidden when it rests, as a headless output
# draws it into the screenshots), a user with empty home and settings folders, and the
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
seat seat0 hide_cursor 100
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
    "$ZEL_VIRTUAL_INPUT" >"$work/virtualInput.log" 2>&1 &
    pids+=($!)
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
        swaymsg -q seat seat0 cursor press button1 && swaymsg -q seat seat0 cursor release button1
}
focus() {
    local container
    container=$(windowNow "$1" | cut -d' ' -f1) && swaymsg -q "[con_id=$container] focus"
}

# What the journeys ask of xdotool and ImageMagick, done the Wayland way: keys and text by wtype, screenshots by
# grim. wtype brings a keymap of its own each time, and the first key that follows it at once is lost: it waits
# 50 ms first.
xdotool() {
    local command=$1 delay=10
    shift
    case $command in
    key)
        local keys=()
        for k in "$@"; do keys+=(-k "$k"); done
        wtype -s 50 "${keys[@]}"
        ;;
    type)
        [ "$1" = --delay ] && { delay=$2; shift 2; }
        wtype -s 50 -d "$delay" "$*"
        ;;
    *) fail "xdotool $command has no Wayland stand-in" ;;
    esac
}
import() { grim "${@: -1}"; }
