#!/usr/bin/env bash
# make_camera_card.sh OUT.img [SIZE]
# A FAT32 camera card for bench/scan_throughput (default 2G, 16 KiB
# clusters, the largest FAT32 allows at that size) filled to about 80 %
# with photos and H.264 clips in DCIM/1xxCANON folders. A few dozen distinct photos and clips are
# copied under new names to fill it quickly.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: bench/make_camera_card.sh OUT.img [SIZE]" >&2; exit 2; }
gen="$(cd "$(dirname "$0")/../tests/fixtures/gen" && pwd)"
out=$(realpath -m "$1")
size=${2:-2G}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
source "$gen/../lib.sh"
source "$gen/card_common.sh"
rm -f "$out"
truncate -s "$size" "$out"
mkfs.fat -F 32 -s 32 -i 1a2b3c4d "$out" >/dev/null
mmd -i "$out" ::DCIM
mkdir -p photos clips
for n in $(seq 1 40); do camera_photo "$n" "photos/P$n.JPG"; done
for n in $(seq 1 6); do
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=30" -vf "hue=h=$((n * 50))" -t 40 \
    -c:v libx264 -preset veryfast -b:v 4M -threads 1 -pix_fmt yuv420p -f mov "clips/C$n.MOV"
done
capacity=$(( $(stat -c %s "$out") * 8 / 10 ))
used=0
folder=100
n=1
while [ "$used" -lt "$capacity" ]; do
  dir="DCIM/${folder}CANON"
  rm -rf batch
  mkdir -p "batch/$dir"
  for k in $(seq 1 200); do
    if [ $((n % 25)) -eq 0 ]; then src="clips/C$(( (n / 25) % 6 + 1 )).MOV"; name=$(printf 'MVI_%04d.MOV' "$n")
    else src="photos/P$(( n % 40 + 1 )).JPG"; name=$(printf 'IMG_%04d.JPG' "$n"); fi
    size_f=$(stat -c %s "$src")
    [ $((used + size_f)) -lt "$capacity" ] || break
    cp "$src" "batch/$dir/$name"
    used=$((used + size_f))
    n=$((n + 1))
  done
  mcopy -s -i "$out" "batch/$dir" ::DCIM/
  folder=$((folder + 1))
  [ "$(ls "batch/$dir" | wc -l)" -eq 200 ] || break
done
echo "$out: $((used / 1048576)) MiB in $((n - 1)) files" >&2
