# Shared by the set-up scripts: installs the Debian packages a command needs, and builds.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

needPackages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing ${missing[*]}"
        aptGet update -qq
        aptGet install -y -qq "${missing[@]}" >/dev/null
    else
        echo "Missing Debian packages. Install them with:"
        echo "  sudo apt-get install -y ${missing[*]}"
        exit 1
    fi
}

# The locks apt and dpkg take: an upgrade or a software centre running beside us holds one of them for a while.
packageLocks='^/var/(lib/dpkg/lock(-frontend)?|lib/apt/lists/lock|cache/apt/archives/lock)$'
# Prints "COMMAND (process PID) holds PATH" for a process holding one of those locks; fails when none is held.
packageLockHolder() {
    lslocks --noheadings --raw --output COMMAND,PID,PATH 2>/dev/null |
        awk -v locks="$packageLocks" '$3 ~ locks { print $1 " (process " $2 ") holds " $3; found = 1; exit } END { exit !found }'
}
packageLockWait=${ZEL_PACKAGE_LOCK_WAIT:-600} # seconds

# waitForPackageManager [DEADLINE]: waits while another process holds the package manager's locks, saying so once,
# until the shell's SECONDS reach DEADLINE (default: packageLockWait from now). Fails if they are still held then.
waitForPackageManager() {
    local deadline=${1:-$((SECONDS + packageLockWait))} holder told=
    while holder=$(packageLockHolder); do
        if ((SECONDS >= deadline)); then
            echo "The package manager is still busy: $holder. Try again when it is done." >&2
            return 1
        fi
        [ -n "$told" ] || echo "Waiting for the package manager (at most $((deadline - SECONDS)) s): $holder" >&2
        told=yes
        sleep 1
    done
}

# aptGet ARGUMENTS...: apt-get once the package manager is free. A lock taken between the look and apt's own start
# is waited for again, within the same bound.
aptGet() {
    local deadline=$((SECONDS + packageLockWait)) status
    while :; do
        waitForPackageManager "$deadline" || return 1
        status=0
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=$((deadline - SECONDS)) "$@" || status=$?
        ((status != 0)) && ((SECONDS < deadline)) && packageLockHolder >/dev/null || return $status
    done
}

buildPackages=(g++ cmake ninja-build qt6-base-dev qt6-base-private-dev libwayland-dev wayland-protocols libxss-dev libxext-dev
    libxkbcommon-dev libwayland-bin pkg-config libjpeg62-turbo-dev liblcms2-dev)
jobs=${ZEL_JOBS:-$(nproc)} # parallel compiles and tests; ZEL_JOBS=4 leaves room for other work

# configure FOLDER [CMAKE OPTIONS...]
configure() {
    local folder=$1
    shift
    cmake -S "$repo" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

# build FOLDER [CMAKE OPTIONS...]: configures and builds everything
build() {
    configure "$@"
    cmake --build "$1" -j"$jobs"
}
