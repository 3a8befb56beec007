#!/usr/bin/env bash
# Builds the Debian package and tries it as a user would: installs it with apt-get, starts the
# installed tool under Xvfb with the command of its desktop entry, connects it through the
# installed driver to the installed kvsim, and removes the package again, checking that nothing
# of it is left. Runs as root or through sudo; a package already installed is left alone.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if dpkg-query -W -f='${Status}' ostracfg 2>/dev/null | grep -q "install ok installed"; then
    echo "ostracfg is installed already; remove it first" >&2
    exit 1
fi
dpkg-query -W -f='${Status}' xdotool 2>/dev/null | grep -q "install ok installed" ||
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends xdotool

scripts/package.sh
deb=$(ls build-package/ostracfg_*.deb | head -n 1)
mapfile -t files < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print substr($6, 2)}')

work=$(mktemp -d)
installed=0
cleanup() {
    [ -n "${KVSIM_PID:-}" ] && kill -TERM "$KVSIM_PID" 2>/dev/null || true
    [ $installed -eq 1 ] && $sudo apt-get remove -y -qq ostracfg >/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "./$deb"
installed=1

# The installed simulator on a pseudo-terminal, and the user's own mapping of COM1 to it: the
# installed drivers' folder is shared, so they read the user's file.
coproc KVSIM { exec /usr/bin/kvsim --module KV-430:1 --link "$work/ttyKV"; }
read -r -t 10 _ <&"${KVSIM[0]}"
mkdir -p "$work/home/.config/Ostracfg"
echo "COM1 = $work/ttyKV" >"$work/home/.config/Ostracfg/kvdevices.conf"

command=$(sed -n 's/^Exec=//p' /usr/share/applications/ostracfg.desktop)
[ -n "$command" ] || { echo "the desktop entry has no Exec line" >&2; exit 1; }

# Opens "Připojení" with the keyboard, starts the link with the defaults (COM1, address 1,
# 9600 Bd), notes whether the installed driver was loaded, and ends the program with "Konec".
HOME="$work/home" SHOT="${SHOT:-}" xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    set -u
    '"$command"' & pid=$!
    for _ in $(seq 100); do xdotool search --name "nastavení modulu" >/dev/null 2>&1 && break; sleep 0.1; done
    window=$(xdotool search --name "nastavení modulu" | head -n 1)
    [ -n "$window" ] || { echo "the tool did not open its window"; exit 1; }
    # Xvfb runs no window manager: the window gets the focus directly.
    xdotool windowfocus --sync "$window" key alt+p; sleep 1
    dialog=$(xdotool search --name "Připojení modulu" | head -n 1)
    [ -n "$dialog" ] || { echo "the connection dialog did not open"; kill $pid; exit 1; }
    xdotool windowfocus --sync "$dialog" key Return; sleep 2
    [ -n "$SHOT" ] && xwd -root -silent >"$SHOT" 2>/dev/null
    found=0
    grep -q "ostracfg/libkcom310.so" /proc/$pid/maps && found=1
    xdotool windowfocus --sync "$dialog" key Escape; sleep 0.5
    xdotool windowfocus --sync "$window" key alt+k
    for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    kill -0 $pid 2>/dev/null && { echo "the tool did not end"; kill $pid; exit 1; }
    [ $found -eq 1 ] || { echo "the installed driver was not loaded"; exit 1; }
'
echo "The installed tool started from its desktop entry and loaded its installed driver."

[ -f "$work/home/.config/Ostracfg/Ostracfg.ini" ] || { echo "no settings in the user's folder" >&2; exit 1; }
[ ! -e /usr/bin/Ostracfg.ini ] || { echo "settings written into /usr/bin" >&2; exit 1; }

$sudo apt-get remove -y -qq ostracfg >/dev/null
installed=0
left=0
for file in "${files[@]}"; do
    [ -e "$file" ] && { echo "left behind: $file" >&2; left=1; }
done
for folder in /usr/lib/*/ostracfg /usr/share/doc/ostracfg; do
    [ -e "$folder" ] && { echo "left behind: $folder" >&2; left=1; }
done
[ $left -eq 0 ] || exit 1
echo "apt-get remove left nothing of the package behind."
