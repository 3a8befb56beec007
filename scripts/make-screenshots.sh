#!/usr/bin/env bash
# Remakes the pictures of the user guides: every window in use against kvsim, in Czech into
# docs/images/cs/ and in English into docs/images/en/. Run it again when a window changes.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-screenshots}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target kv_screenshots

# One module as a technician finds it: a KV-430 at address 1 with live inputs, some digital
# inputs high and a few status bits raised. Loopback only; the run is bounded by timeout.
coproc KVSIM { exec "$build/bin/kvsim" --transport udp --module KV-430:1 \
    --ain 0=7.25 --ain-noise 1=3.1,0.02 --ain 2=1.52 --ain 3=0.48 --ain 4=9.9 --ain 5=2 --ain 6=0.75 \
    --ain 7=5 --din 0xA5F0A50F --status 0x46; }
trap 'kill -TERM "$KVSIM_PID" 2>/dev/null || true' EXIT
read -r -t 10 port <&"${KVSIM[0]}"

for language in cs en; do
    locale=cs_CZ.UTF-8
    [ "$language" = en ] && locale=en_US.UTF-8
    rm -rf "docs/images/$language"
    LANG=$locale LC_ALL= LC_MESSAGES= QT_QPA_PLATFORM=offscreen \
        timeout 120 "$build/bin/kv_screenshots" "docs/images/$language" "$port"
done
ls docs/images/cs docs/images/en
