#!/usr/bin/env bash
# Builds the programs and makes the Debian package quillmark_VERSION_ARCH.deb
# in build/default; install it with `sudo apt-get install ./build/default/quillmark_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target quillmark_package_files
(cd build/default && cpack -G DEB >/dev/null)
ls -1 "$PWD"/build/default/quillmark_*.deb
