#!/usr/bin/env bash
# Collects the texts the user sees from the sources into the English translation, keeping the
# translations it holds; a new text comes in unfinished. With a file argument it writes there
# instead (the completeness test gives a copy).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ts=${1:-$root/translations/ostracfg_en.ts}
lupdate=${LUPDATE:-/usr/lib/qt6/bin/lupdate}
cd "$root"
"$lupdate" -silent -I "$root" -locations none -no-obsolete -source-language cs_CZ -target-language en_GB \
  -tr-function-alias translate+=Translate,QT_TRANSLATE_NOOP+=KV_TRANSLATE_NOOP \
  platform core link module records calibration cli ui app simpanel drivers/transport/DriverText.cpp -ts "$ts"
