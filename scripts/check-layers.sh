#!/usr/bin/env bash
# Checks that every quoted include stays within the layers its folder may use. Prints each
# include that breaks a rule and fails if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# folder: the folders it may include from besides its own. The longest matching folder rules.
# abi/ is the floor: every layer may stand on it, and it stands on nothing.
rules='
abi:
devices:
platform: abi devices
core: abi platform devices
link: abi platform core
module: abi platform core link devices
records: abi platform core link module
calibration: abi platform core link module records
printout: abi platform core link module records calibration
cli: abi platform core link module records calibration printout
gate: abi platform core link module records
ui/common: abi platform core link module
ui/connection: abi platform core link module calibration ui/common devices
ui/config: abi platform core link module calibration ui/common
ui/live: abi platform core link module records calibration ui/common
ui/calibration: abi platform core link module records calibration printout ui/common
app: abi platform core link module records calibration printout ui devices
drivers/protocol: abi
drivers/transport: abi drivers/protocol devices
drivers/libs: abi drivers/protocol drivers/transport
sim: abi drivers/protocol
simpanel: abi platform sim
fuzz: abi platform drivers/protocol drivers/transport
bench: abi platform core link module records calibration printout sim drivers/protocol tests/support ui/common ui/live ui/config ui/calibration app
tests: *
'

rule_of() {
    local path=$1 best="" allowed="" folder list
    while IFS=: read -r folder list; do
        [ -n "$folder" ] || continue
        if [[ "$path" == "$folder"/* && ${#folder} -gt ${#best} ]]; then
            best=$folder
            allowed=$list
        fi
    done <<<"$rules"
    printf '%s:%s' "$best" "$allowed"
}

broken=0
while IFS= read -r file; do
    rule=$(rule_of "$file")
    own=${rule%%:*}
    allowed=${rule#*:}
    if [ -z "$own" ]; then
        echo "$file: no layer rule for this folder"
        broken=1
        continue
    fi
    [ "$allowed" = " *" ] && continue
    while IFS= read -r target; do
        ok=0
        for folder in $own $allowed; do
            [[ "$target" == "$folder"/* ]] && ok=1 && break
        done
        # An include without a folder names a file beside the includer.
        [[ "$target" != */* ]] && ok=1
        if [ $ok -eq 0 ]; then
            echo "$file: includes \"$target\", but $own may use only: ${allowed:- nothing}"
            broken=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files -- '*.h' '*.hpp' '*.cpp' '*.c')

if [ $broken -ne 0 ]; then
    echo "Layer check failed." >&2
    exit 1
fi
echo "Layer check passed."
