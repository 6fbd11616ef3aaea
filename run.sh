#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on the bundled
# sample card.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
./build/default/src/cli/quillmark-recover --version
