#!/usr/bin/env bash
# make_lost_volume_cards.sh OUTDIR [wiped|gptlinux ...]
# Builds the camera cards on which other tools find no names, each with its
# MANIFEST of every file the card ever held ("SHA256 SIZE PATH" per line):
#   OUTDIR/wiped/card.img     2.1 GiB (sparse), MBR with one FAT32 partition
#                             at sector 8192 with 32 KiB clusters, 54 photos
#                             and 6 clips in DCIM/100CANON, 20 of them
#                             deleted; then the table, both boot sectors and
#                             both FATs zeroed
#   OUTDIR/gptlinux/card.img  304 MiB, GUID partition table whose one entry
#                             has the "Linux filesystem" type (what sgdisk,
#                             fdisk and gdisk choose), FAT32 with 4 KiB
#                             clusters, the same 60 files, 6 deleted
# Then, for example: bench/compare.sh OUTDIR/wiped/card.img OUTDIR/wiped/MANIFEST
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: bench/make_lost_volume_cards.sh OUTDIR [wiped|gptlinux ...]" >&2
  exit 2
fi
gen="$(cd "$(dirname "$0")/../tests/fixtures/gen" && pwd)"
out=$(realpath -m "$1")
shift
scenarios=("$@")
[ ${#scenarios[@]} -gt 0 ] || scenarios=(wiped gptlinux)
source "$gen/../lib.sh"
source "$gen/card_common.sh"
need sfdisk sgdisk python3

# wipe IMAGE PARTITION_START: zeroes sector 0, the boot sector, its backup
# and both FATs.
wipe() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
img, off = sys.argv[1], int(sys.argv[2])
with open(img, 'r+b') as f:
    f.seek(off * 512)
    bs = f.read(512)
    reserved, = struct.unpack_from('<H', bs, 14)
    fat, = struct.unpack_from('<I', bs, 36)
    for first, count in ((0, 1), (off, 1), (off + 6, 1), (off + reserved, 2 * fat)):
        f.seek(first * 512)
        f.write(bytes(count * 512))
PY
}

for s in "${scenarios[@]}"; do
  rm -rf "${out:?}/$s"
  mkdir -p "$out/$s"
  echo "building $out/$s/card.img" >&2
  (
    cd "$out/$s"
    : > MANIFEST
    case "$s" in
      wiped)
        truncate -s 2100M card.img
        printf 'label: dos\nstart=8192, type=c\n' | sfdisk -q card.img
        mkfs.fat -F 32 -s 64 -i 1a2b3c4d --offset 8192 -h 8192 card.img >/dev/null
        at="card.img@@$((8192 * 512))"
        card_folder "$at" DCIM/100CANON
        shoot "$at" 1 60 10
        gone=()
        for n in $(seq 1 60); do
          if [ $((n % 3)) -eq 0 ]; then
            if [ $((n % 10)) -eq 0 ]; then gone+=("$(printf 'DCIM/100CANON/MVI_%04d.MOV' "$n")")
            else gone+=("$(printf 'DCIM/100CANON/IMG_%04d.JPG' "$n")"); fi
          fi
        done
        forget "$at" "${gone[@]}"
        wipe card.img 8192
        ;;
      gptlinux)
        truncate -s 304M card.img
        last=$((304 * 2048 - 34))
        sgdisk -n "1:2048:$last" -t 1:8300 card.img >/dev/null
        mkfs.fat -F 32 -s 8 -i 1a2b3c4d --offset 2048 -h 2048 card.img $(((last - 2048 + 1) / 2)) >/dev/null
        at="card.img@@$((2048 * 512))"
        card_folder "$at" DCIM/100CANON
        shoot "$at" 1 60 10
        forget "$at" DCIM/100CANON/IMG_0005.JPG DCIM/100CANON/IMG_0012.JPG DCIM/100CANON/IMG_0023.JPG \
          DCIM/100CANON/IMG_0034.JPG DCIM/100CANON/IMG_0047.JPG DCIM/100CANON/MVI_0050.MOV
        ;;
      *)
        echo "no scenario $s" >&2
        exit 2
        ;;
    esac
    rm -rf shots
  )
done
