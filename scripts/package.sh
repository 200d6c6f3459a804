#!/usr/bin/env bash
# Installs what is missing, makes a Release build in build-release/ (or $BUILD_DIR) and writes the
# Debian package tesoral_VERSION_ARCH.deb there. Install it with
#     sudo apt-get install ./build-release/tesoral_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${BUILD_DIR:-build-release}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tesoral -j"$(nproc)"
(cd "$build" && cpack -G DEB)
ls "$build"/tesoral_*.deb
