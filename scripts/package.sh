#!/usr/bin/env bash
# Builds the Debian package of the tool, its drivers and kvsim: build-package/ostracfg_<version>_<arch>.deb.
# Install it with: sudo apt-get install ./build-package/ostracfg_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DKV_BUILD_TESTS=OFF -DKV_SANITIZE=OFF
cmake --build build-package -j"$(nproc)"
(cd build-package && cpack -G DEB)
ls build-package/ostracfg_*.deb
