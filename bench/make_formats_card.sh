#!/usr/bin/env bash
# make_formats_card.sh OUTDIR
# Builds the card of tests/fixtures/gen/formats_card.sh (no file system; one
# file of each format phones, drones, action cameras, audio recorders and
# design work leave, random bytes between them) into OUTDIR/card.img, with
# OUTDIR/MANIFEST ("SHA256 SIZE PATH" per file). Then:
# QM_LIST_MISSES=1 bench/compare.sh OUTDIR/card.img OUTDIR/MANIFEST
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: bench/make_formats_card.sh OUTDIR" >&2
  exit 2
fi
gen="$(cd "$(dirname "$0")/../tests/fixtures/gen" && pwd)"
out=$(realpath -m "$1")
rm -rf "${out:?}/parts"
mkdir -p "$out/parts"
cd "$out/parts"
bash "$gen/formats_card.sh" "$out/card.img" >/dev/null
while read -r name _; do
  printf '%s %s %s\n' "$(sha256sum < "$name" | cut -d' ' -f1)" "$(stat -c %s "$name")" "$out/parts/$name"
done < manifest.txt > "$out/MANIFEST"
echo "$out/card.img: $(wc -l < "$out/MANIFEST") files"
