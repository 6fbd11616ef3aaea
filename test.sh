#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build
# first, then the sanitizer build (AddressSanitizer + UBSan).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
for preset in default debug-asan; do
  echo "== $preset: configure and build" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  echo "== $preset: tests" >&2
  ctest --preset "$preset"
done
echo "All tests passed." >&2
