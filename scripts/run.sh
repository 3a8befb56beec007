#!/usr/bin/env bash
# Installs what is missing, builds the tool and starts it. By default a simulated KV-430 at bus
# address 1 answers on COM port 1, and the window kvsim-panel beside the tool (or
# build/bin/kvsim-ctl) sets what is applied to its inputs; with --real-module the drivers use
# the real devices.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=simulated
case "${1:-}" in
  "") ;;
  --real-module) mode=real ;;
  *) echo "usage: $0 [--real-module]" >&2; exit 2 ;;
esac

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_SANITIZE=OFF -DKV_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"

bin=build/bin
map=$bin/kvdevices.conf
marker="# Written by scripts/run.sh for the simulated module; removed by --real-module."
ours() { [ -f "$map" ] && [ "$(head -n 1 "$map")" = "$marker" ]; }

run_tool() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: the tool runs under Xvfb." >&2
    xvfb-run -a "$bin/Ostracfg"
  else
    "$bin/Ostracfg"
  fi
}

if [ "$mode" = real ]; then
  if ours; then rm -f "$map"; fi
  run_tool
  exit
fi

runtime=$(mktemp -d "${TMPDIR:-/tmp}/kvsim.XXXXXX")
link=$runtime/com1
"$bin/kvsim" --transport vexlink2 --module KV-430:1 --link "$link" --control >"$runtime/kvsim.out" 2>&1 &
sim=$!
panel=""
cleanup() {
  [ -z "$panel" ] || kill "$panel" 2>/dev/null || true
  kill "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
  if ours; then rm -f "$map"; fi
  rm -rf "$runtime"
}
trap cleanup EXIT

for _ in $(seq 100); do
  [ -e "$link" ] && break
  kill -0 "$sim" 2>/dev/null || { cat "$runtime/kvsim.out" >&2; exit 1; }
  sleep 0.1
done
[ -e "$link" ] || { echo "kvsim did not start" >&2; exit 1; }

if [ -f "$map" ] && ! ours; then
  echo "$map is your own device mapping: left as it is, so COM1 may not reach the simulated module." >&2
else
  printf '%s\nCOM1 = %s\n' "$marker" "$link" >"$map"
fi
echo "Simulated KV-430 at address 1 on COM1 ($link)."
echo "What is applied to its inputs: the window \"Simulovaný modul\" beside the tool, or from"
echo "another terminal in $PWD:"
echo "  $bin/kvsim-ctl ain 0 0      shorts AIN0"
echo "  $bin/kvsim-ctl ain 0 9.5    applies 9.5 V to AIN0"
# The panel beside the tool, where there is a screen to show it on.
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$bin/kvsim-panel" &
  panel=$!
fi
run_tool
