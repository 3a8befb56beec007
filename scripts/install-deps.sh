#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need; skips what is there.
# With --fuzz also what the fuzz targets need.
set -euo pipefail

# Qt Charts draws the trend; its CMake package needs the OpenGL development files, which its
# Debian 12 package does not pull in. pdftotext (poppler-utils) reads the calibration report back
# in the tests, and the locale sources (locales) let a test format under a Czech locale. The
# calibration certificate is set in DejaVu Sans, which has every Czech letter. Qt's Linguist tools
# (lupdate, lrelease) collect the texts and build the English translation; Qt's own Czech
# (qt6-translations-l10n) puts its file dialogs into the Czech interface.
packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
          qt6-charts-dev libqt6opengl6-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
          qt6-translations-l10n
          googletest libgtest-dev libgmock-dev libbenchmark-dev
          python3 python3-pymodbus xvfb xauth poppler-utils locales dpkg-dev fonts-dejavu-core)
# kvgate's MQTT client, OpenSSL for its own TLS handshake that names why TLS fails, GNU
# libmicrohttpd for its metrics endpoint, and the broker, the clients and the test CA (openssl)
# its tests use.
packages+=(libpaho-mqtt-dev libssl-dev libmicrohttpd-dev mosquitto mosquitto-clients openssl)
# Fuzzing (scripts/fuzz.sh) needs clang and its libFuzzer runtime; the default build does not.
if [ "${1:-}" = --fuzz ]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
