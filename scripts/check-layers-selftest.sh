#!/usr/bin/env bash
# Shows that scripts/check-layers.sh refuses an include against the layers: in a copy of the
# sources it plants includes, some against the layers and some allowed, and expects the check to
# fail naming exactly the former.
set -euo pipefail
cd "$(dirname "$0")/.."

copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
git ls-files -z --cached --others --exclude-standard -- '*.h' '*.hpp' '*.cpp' '*.c' scripts/check-layers.sh |
    while IFS= read -r -d '' file; do
        [ -f "$file" ] && cp --parents -- "$file" "$copy"
    done
cd "$copy"
git init -q
git add -A

# file that gets the include | the include | whether the check names it
plants='
abi/DriverCode.h|platform/IniFile.h|named
abi/WireTime.h|devices/DeviceMap.h|named
drivers/transport/SerialPort.cpp|link/LinkBinding.h|named
sim/LineFormat.cpp|module/BusScan.h|named
core/TData.h|abi/WireTime.h|allowed
sim/LineFormat.cpp|abi/Windows1250.h|allowed
'

while IFS='|' read -r file target _; do
    [ -n "$file" ] && printf '#include "%s"\n' "$target" >>"$file"
done <<<"$plants"

if output=$(scripts/check-layers.sh 2>&1); then
    echo "the layer check passed with includes planted against the layers"
    exit 1
fi
failed=0
while IFS='|' read -r file target expected; do
    [ -n "$file" ] || continue
    if grep -qF "$file: includes \"$target\"" <<<"$output"; then named=named; else named=allowed; fi
    if [ "$named" != "$expected" ]; then
        echo "$file including $target: expected $expected, the layer check said $named"
        failed=1
    fi
done <<<"$plants"
exit $failed
