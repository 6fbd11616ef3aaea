#!/usr/bin/env bash
# make_wiped_card.sh OUT.img
# A 300 MiB FAT32 camera card (4 KiB clusters) with 60 photos in
# DCIM/100CANON whose boot sectors and both FATs were then zeroed, so that
# the photos come back by their signatures and folders. MANIFEST (beside
# OUT.img, "SHA256 SIZE PATH" per line) lists the 60 photos. Used with
# bench/compare_damaged.sh to compare recoveries through unreadable ranges.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: bench/make_wiped_card.sh OUT.img" >&2; exit 2; }
gen="$(cd "$(dirname "$0")/../tests/fixtures/gen" && pwd)"
out=$(realpath -m "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
source "$gen/../lib.sh"
source "$gen/card_common.sh"
: > MANIFEST
fat32_card "$out" 300M 8
shoot "$out" 1 60
# Reserved sectors and both FATs, as the boot sector gives them.
read -r reserved fats perfat < <(python3 - "$out" <<'PY'
import struct, sys
b = open(sys.argv[1], 'rb').read(512)
print(struct.unpack_from('<H', b, 14)[0], b[16], struct.unpack_from('<I', b, 36)[0])
PY
)
dd if=/dev/zero of="$out" bs=512 count=$((reserved + fats * perfat)) conv=notrunc status=none
mv MANIFEST "$(dirname "$out")/MANIFEST"
