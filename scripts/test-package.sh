#!/usr/bin/env bash
# Builds the Debian package and tries it as a user would: installs it with apt-get, checks it with
# lintian (no error, no warning) and its desktop entry with desktop-file-validate, runs kvctl and
# looks up its manual page, starts the installed tool under Xvfb with the command of its desktop
# entry, connects it through the installed driver to the installed kvsim, then removes and purges
# the package, checking that nothing of it is left. Runs as root or through sudo; a package
# already installed is left alone.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if dpkg-query -W -f='${Status}' ostracfg 2>/dev/null | grep -q "install ok installed"; then
    echo "ostracfg is installed already; remove it first" >&2
    exit 1
fi
# What trying the package takes beyond building it: xdotool drives the window, lintian and
# desktop-file-validate judge the package, man-db finds its manual pages.
missing=()
for tool in xdotool lintian desktop-file-utils man-db; do
    dpkg-query -W -f='${Status}' "$tool" 2>/dev/null | grep -q "install ok installed" || missing+=("$tool")
done
[ ${#missing[@]} -eq 0 ] ||
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

scripts/package.sh
deb=$(ls build-package/ostracfg_*.deb | head -n 1)
mapfile -t files < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print substr($6, 2)}')

work=$(mktemp -d)
installed=0
cleanup() {
    [ -n "${KVSIM_PID:-}" ] && kill -TERM "$KVSIM_PID" 2>/dev/null || true
    [ $installed -eq 1 ] && $sudo apt-get purge -y -qq ostracfg >/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "./$deb"
installed=1

# Lintian's tags of every severity are printed; errors and warnings fail the test.
lintian --display-info --pedantic --fail-on error,warning "$deb"
echo "lintian found no error and no warning."
desktop-file-validate /usr/share/applications/ostracfg.desktop
echo "desktop-file-validate accepted the desktop entry."

version=$(dpkg-deb -f "$deb" Version)
version=${version%-*} # the project's version, without the package's revision
[ "$(/usr/bin/kvctl --version)" = "kvctl $version" ] || { echo "kvctl --version does not say kvctl $version" >&2; exit 1; }
[ "$(/usr/bin/kvgate --version)" = "kvgate $version" ] || { echo "kvgate --version does not say kvgate $version" >&2; exit 1; }
systemd-analyze verify /usr/lib/systemd/system/kvgate.service || { echo "kvgate.service does not verify" >&2; exit 1; }
# At most 3.0 ("OK") on systemd's exposure scale, which --threshold takes times ten.
systemd-analyze security --offline=yes --threshold=30 /usr/lib/systemd/system/kvgate.service >/dev/null ||
    { echo "kvgate.service is exposed beyond 3.0" >&2; exit 1; }
for page in Ostracfg kvctl kvgate kvsim; do
    [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] || { echo "no manual page $page(1)" >&2; exit 1; }
    # groff's warnings, as lintian would see them, in a manual page that renders.
    [ -z "$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)" ] ||
        { echo "groff warns about $page(1)" >&2; exit 1; }
done
bash -c 'source /usr/share/bash-completion/completions/kvctl && complete -p kvctl' >/dev/null ||
    { echo "the bash completion of kvctl does not load" >&2; exit 1; }
echo "kvctl $version runs, its manual pages are found and its bash completion loads."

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
# A package without configuration files leaves nothing for the purge; dpkg says so and succeeds.
$sudo dpkg --purge ostracfg >/dev/null
installed=0
[ -z "$(dpkg-query -W -f='${Status}' ostracfg 2>/dev/null | grep -v not-installed)" ] ||
    { echo "dpkg still holds ostracfg after the purge" >&2; exit 1; }
left=0
for file in "${files[@]}"; do
    [ -e "$file" ] && { echo "left behind: $file" >&2; left=1; }
done
for folder in /usr/lib/*/ostracfg /usr/share/doc/ostracfg; do
    [ -e "$folder" ] && { echo "left behind: $folder" >&2; left=1; }
done
[ $left -eq 0 ] || exit 1
echo "apt-get remove and purge left nothing of the package behind."
