#!/usr/bin/env bash
# Tests the Debian package as a user gets it: builds it (Release, with Debian's hardening flags),
# lists it, checks it with lintian, desktop-file-validate and appstreamcli, installs it on this
# machine, runs the installed programs against a private home, starts the roll through its menu
# command under a virtual X server until its window shows, and removes the package, checking that no
# file of it stays behind. Installing needs root: CI runs this on a throwaway machine.
# Usage: tests/package/test-package.sh [BUILD-FOLDER]   (default build-package)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(realpath -m "${1:-$root/build-package}")"
CORVANE_PACKAGE=1 "$root/scripts/install-deps"
if [ "$(id -u)" -ne 0 ]; then
    echo "test-package: installing the package needs root" >&2
    exit 1
fi

if dpkg-query -W -f='${Status}' corvane 2>/dev/null | grep -q 'install ok installed'; then
    echo "test-package: corvane is installed on this machine already; remove it first (apt purge corvane)" >&2
    exit 1
fi

step() { printf '\n== %s (%ss)\n' "$*" "$SECONDS"; }
fail() {
    echo "test-package: $*" >&2
    exit 1
}

step "Building the package"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export CFLAGS="$(dpkg-buildflags --get CFLAGS)" CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS)"
export CPPFLAGS="$(dpkg-buildflags --get CPPFLAGS)" LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$build"
rm -f "$build"/corvane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/corvane_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single package: ${debs[*]}"
deb="${debs[0]}"

step "Contents of $(basename "$deb")"
dpkg-deb --field "$deb" Package Version Depends Recommends
dpkg-deb --contents "$deb"
work="$(mktemp -d)"
cleanup() {
    if dpkg-query -W -f='${Status}' corvane 2>/dev/null | grep -q 'install ok installed'; then
        apt-get -o DPkg::Lock::Timeout=600 purge -y -qq corvane >/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
dpkg-deb --extract "$deb" "$work/extracted"
mapfile -t files < <(cd "$work/extracted" && find . ! -type d | sed 's/^\.//' | sort)
programs=()
for file in "${files[@]}"; do
    case "$file" in /usr/bin/*) programs+=("$(basename "$file")") ;; esac
done
for program in corvane setwarden corvane-setup; do
    [[ " ${programs[*]} " == *" $program "* ]] || fail "the package lacks /usr/bin/$program"
done
for program in "${programs[@]}"; do
    [ -f "$work/extracted/usr/share/man/man1/$program.1.gz" ] || fail "no manual page for $program"
done
for needed in libqt6sql6-sqlite fonts-liberation glabels-data libqt6widgets6 libxlsxwriter; do
    dpkg-deb --field "$deb" Depends | grep -q "$needed" || fail "the package does not depend on $needed"
done
dpkg-deb --field "$deb" Recommends | grep -q libqt6sql6-psql || fail "the package does not recommend libqt6sql6-psql"

step "Desktop entries, AppStream metadata and lintian"
desktop-file-validate "$work"/extracted/usr/share/applications/*.desktop
for entry in "$work"/extracted/usr/share/applications/*.desktop; do
    icon="$(sed -n 's/^Icon=//p' "$entry")"
    [ -f "$work/extracted/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon $icon for $entry"
done
appstreamcli validate --no-net "$work"/extracted/usr/share/metainfo/*.metainfo.xml
lintian --fail-on error --suppress-tags-from-file /dev/null "$deb" || fail "lintian reports an error"

step "Installing"
apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "$deb" >/dev/null
dpkg-query -W corvane

# A private home: the programs read and write nothing of the machine's user.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

step "Running the installed programs"
/usr/bin/corvane-setup --help | grep -q "Usage: corvane-setup" || fail "corvane-setup --help shows no usage"
/usr/bin/corvane-setup
if [ -x /usr/bin/corvane-print ]; then
    /usr/bin/corvane-print --list || fail "corvane-print --list failed"
    /usr/bin/corvane-print --roll -o "$work/roll.xlsx" && [ -s "$work/roll.xlsx" ] ||
        fail "corvane-print --roll wrote no workbook"
fi
/usr/bin/corvane-copy-roll --help | grep -q "Usage: corvane-copy-roll" || fail "corvane-copy-roll --help shows no usage"
data="$XDG_DATA_HOME/Tavrel Software/Corvane"
/usr/bin/setwarden --backup
backups=("$data"/Backups/NewCorFile5-*.db)
[ ${#backups[@]} -eq 1 ] && [ -f "${backups[0]}" ] || fail "setwarden --backup made no dated copy"
head -c 15 "${backups[0]}" | grep -q "SQLite format 3" || fail "the backup is not a SQLite database"
rm -r "$data/Backups"
if /usr/bin/setwarden --backup 2>"$work/backup-error"; then
    fail "setwarden --backup succeeded without its backup folder"
fi
grep -q "does not exist" "$work/backup-error" || fail "setwarden --backup gave no reason: $(cat "$work/backup-error")"

step "Starting Corvane from its menu command under a virtual X server"
rm -rf "$HOME" && mkdir -p "$HOME"
command="$(sed -n 's/^Exec=//p' /usr/share/applications/org.corvane.Corvane.desktop)"
# Arguments: the menu command, its log, the screenshot to take of the shown window.
show_window='
    $1 >"$2" 2>&1 &
    started=$!
    window=""
    # The roll'"'"'s own window, not a message box of its start-up.
    for _ in $(seq 1 240); do
        window="$(xdotool search --onlyvisible --name "FC Corvane" 2>/dev/null | head -n 1)"
        [ -n "$window" ] && break
        sleep 0.25
    done
    if [ -z "$window" ]; then
        kill "$started" 2>/dev/null
        echo "no Corvane window appeared" >&2
        exit 1
    fi
    sleep 1
    echo "window: $(xdotool getwindowname "$window")"
    import -window root "$3"
    kill "$started"
    wait "$started" 2>/dev/null
    exit 0'
xvfb-run -a -s "-screen 0 1280x900x24" bash -c "$show_window" show-window "$command" "$work/corvane.log" \
    "$build/installed-corvane.png" || {
    cat "$work/corvane.log" >&2
    fail "the installed Corvane showed no window"
}
[ -f "$XDG_DATA_HOME/Tavrel Software/Corvane/Database/NewCorFile5.db" ] || fail "the menu command made no database"
echo "screenshot: $build/installed-corvane.png"

step "Removing"
apt-get -o DPkg::Lock::Timeout=600 purge -y -qq corvane >/dev/null
if dpkg-query -W -f='${Status}' corvane 2>/dev/null | grep -q installed; then
    fail "the package is still installed"
fi
left=()
for file in "${files[@]}"; do
    [ -e "$file" ] || [ -L "$file" ] && left+=("$file")
done
[ -e /usr/share/doc/corvane ] && left+=(/usr/share/doc/corvane)
[ ${#left[@]} -eq 0 ] || fail "files left behind: ${left[*]}"
echo "test-package: passed in ${SECONDS}s"
