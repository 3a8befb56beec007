#!/usr/bin/env bash
# Runs kvgate on the embedded default: a Mosquitto broker on a free loopback port, kvsim with
# two modules on a pseudo-terminal (COM port 1, Vexlink-2) and two over UDP, kvgate between
# them, and mosquitto_sub showing what the broker hands out. Ctrl+C stops everything.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DKV_BUILD_TESTS=OFF >/dev/null
cmake --build build --target kvgate kvsim kv_driver_libraries

# The drivers find COM port 1 through the device map beside them; a map of the user's is kept.
map=build/bin/kvdevices.conf
marker="# Written by scripts/run-gateway.sh for the simulated modules; removed when it ends."
ours() { [ -f "$map" ] && [ "$(head -n 1 "$map")" = "$marker" ]; }

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if ours; then rm -f "$map"; fi
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'listener %s 127.0.0.1\nallow_anonymous true\n' "$port" >"$work/mosquitto.conf"
/usr/sbin/mosquitto -c "$work/mosquitto.conf" >"$work/mosquitto.log" 2>&1 &
pids+=($!)

coproc PTYSIM { exec build/bin/kvsim --module KV-430:1 --ain-ramp 0=0,10,0.25 --module KV-232:2 \
    --ain-noise 1=12,0.05 --link "$work/com1"; }
pids+=("$PTYSIM_PID")
read -r -t 10 _ <&"${PTYSIM[0]}"
coproc UDPSIM { exec build/bin/kvsim --transport udp --module KV-432:1 --ain-ramp 0=4,20,0.5 \
    --module KV-230:7 --din-pattern 0x1,0x2,0x4,0x8@500 --status-raise 0x40@3000; }
pids+=("$UDPSIM_PID")
read -r -t 10 udp_port <&"${UDPSIM[0]}"

if [ -f "$map" ] && ! ours; then
    echo "$map is your own device mapping: left as it is, so COM1 may not reach the simulated modules." >&2
else
    printf '%s\nCOM1 = %s\n' "$marker" "$work/com1" >"$map"
fi

cat >"$work/kvgate.conf" <<CONF
[Gateway]
name = demo
max age = 30
link period = 10

[Broker]
host = 127.0.0.1
port = $port
tls = off

[Bus com1]
kind = com
port = 1
modules = 1,2
ain period = 1000
status period = 2000
dout writes = 1

[Bus lan1]
kind = lan
ip = 127.0.0.1
udp port = $udp_port
timeout = 200
modules = 1,7
ain period = 500
din period = 250
status period = 1000
deadband = 0.01
CONF

for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null && break; sleep 0.1; done
mosquitto_sub -h 127.0.0.1 -p "$port" -q 1 -v -t 'kv/#' &
pids+=($!)
build/bin/kvgate --config "$work/kvgate.conf" &
pids+=($!)
echo "kvgate runs; broker at 127.0.0.1:$port. Try:" >&2
echo "  mosquitto_pub -h 127.0.0.1 -p $port -t kv/demo/com1/1/dout/set -m 0x201" >&2
wait
