#!/usr/bin/env bash
# Fails when a text the user sees is missing from the English translation or is unfinished:
# collects the texts of the sources afresh into a copy of the translation and looks for any
# message without a finished translation.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/translations/ostracfg_en.ts" "$work/en.ts"
"$root/scripts/update-translations.sh" "$work/en.ts"
messages=$(grep -c '<message' "$work/en.ts" || true)
unfinished=$(grep -c 'type="unfinished"\|<translation></translation>\|<translation/>' "$work/en.ts" || true)
if [ "$unfinished" -ne 0 ]; then
    echo "$unfinished of $messages texts have no finished English translation:" >&2
    grep -B2 'type="unfinished"\|<translation></translation>\|<translation/>' "$work/en.ts" | grep '<source>' >&2
    echo "run scripts/update-translations.sh and translate them in translations/ostracfg_en.ts" >&2
    exit 1
fi
if ! cmp -s "$work/en.ts" "$root/translations/ostracfg_en.ts"; then
    echo "translations/ostracfg_en.ts holds texts the sources no longer have; run scripts/update-translations.sh" >&2
    exit 1
fi
echo "$messages texts, all translated"
