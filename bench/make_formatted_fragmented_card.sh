#!/usr/bin/env bash
# make_formatted_fragmented_card.sh OUTDIR [PHOTOS [SECTORS_PER_CLUSTER]]
# Builds the camera card of the "filled, thinned out, filled again, then
# quick-formatted" story, with its MANIFEST ("SHA256 SIZE PATH" per line)
# of the 60 photos and clips it held:
#   OUTDIR/card.img  300 MiB FAT32 (4 KiB clusters) filled with 96 KiB
#                    files, every other one deleted, 54 photos and 6 clips
#                    written into the holes (each in two to four pieces),
#                    4 of them deleted, then quick-formatted with mkfs.fat
#                    (same geometry: new boot sector, empty FATs and root)
# PHOTOS (60) and SECTORS_PER_CLUSTER (8) make the worst case of the search
# budget: 300 photos with 64-sector (32 KiB) or 8-sector (4 KiB) clusters.
# Then: bench/compare.sh OUTDIR/card.img OUTDIR/MANIFEST, or
# bench/scenario_times.sh OUTDIR/card.img
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: bench/make_formatted_fragmented_card.sh OUTDIR" >&2
  exit 2
fi
gen="$(cd "$(dirname "$0")/../tests/fixtures/gen" && pwd)"
out=$(realpath -m "$1")
photos=${2:-60}
spc=${3:-8}
source "$gen/../lib.sh"
source "$gen/card_common.sh"
need python3 split
mkdir -p "$out"
cd "$out"
: > MANIFEST
fat32_card card.img 300M "$spc"
card_folder card.img MISC
free=$(mdir -i card.img :: | grep 'bytes free' | tr -dc '0-9')
count=$((free / 98304 - 1))
mkdir -p fill
python3 -c "import random,sys; r=random.Random(9); [sys.stdout.buffer.write(r.randbytes(98304)) for _ in range($count)]" > fill.bin
split -b 98304 -d -a 4 fill.bin fill/F
rm fill.bin
touch -d @1700000000 fill/F*
mcopy -m -i card.img fill/F* ::MISC/
odd=()
for f in fill/F*; do
  n=${f#fill/F}
  if [ $((10#$n % 2)) -eq 1 ]; then odd+=("MISC/F$n"); fi
done
forget card.img "${odd[@]}"
rm -rf fill
shoot card.img 1 "$photos" 10
forget card.img DCIM/100CANON/IMG_0007.JPG DCIM/100CANON/IMG_0023.JPG DCIM/100CANON/IMG_0041.JPG \
  DCIM/100CANON/IMG_0056.JPG
mkfs.fat -F 32 -s "$spc" -i 1a2b3c4d card.img >/dev/null
rm -rf shots
echo "built $out/card.img" >&2
