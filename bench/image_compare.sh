#!/usr/bin/env bash
# image_compare.sh CARD.img RANGES
# Images CARD.img through a FUSE view whose reads fail in RANGES (sectors,
# "FIRST:COUNT,..."; see tests/fixtures/tools/badview.py) with
# quillmark-recover image and with GNU ddrescue (default passes, one retry,
# as ours), and prints for each the wall-clock and CPU time (its own and the
# FUSE view's), the bytes it could not read, and whether both images and
# maps agree. The machine's load is printed first.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: bench/image_compare.sh CARD.img RANGES" >&2
  exit 2
fi
card=$(realpath "$1")
ranges=$2
here=$(cd "$(dirname "$0")/.." && pwd)
recover=${QM_RECOVER:-$here/build/default/src/cli/quillmark-recover}
[ -x "$recover" ] || { echo "image_compare.sh: build quillmark-recover first ($recover)" >&2; exit 2; }
command -v ddrescue >/dev/null || { echo "image_compare.sh: needs ddrescue (gddrescue)" >&2; exit 2; }
work=$(mktemp -d)
mnt="$work/mnt"
mkdir -p "$mnt"
view=""
cleanup() {
  if [ -n "$view" ]; then
    fusermount -u "$mnt" 2>/dev/null || umount "$mnt" 2>/dev/null || true
    wait "$view" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# measure NAME COMMAND...: one run over a fresh view; wall-clock seconds,
# then user+system seconds of the tool and of the view's process.
measure() {
  local name=$1
  shift
  /usr/bin/python3 "$here/tests/fixtures/tools/badview.py" "$card" "$mnt" "$ranges" --sectors &
  view=$!
  for _ in $(seq 100); do [ -e "$mnt/disk.img" ] && break; sleep 0.1; done
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f "%U %S" -o "$work/$name.cpu" "$@" >"$work/$name.log" 2>&1 || true
  end=$(date +%s.%N)
  local viewcpu
  viewcpu=$(awk '{print ($14 + $15) / 100}' "/proc/$view/stat")
  fusermount -u "$mnt" 2>/dev/null || umount "$mnt"
  wait "$view" || true
  view=""
  printf '%-10s wall %6.2f s   cpu %6.2f s (tool) + %6.2f s (view)   unreadable %s sectors\n' "$name" \
    "$(echo "$end - $start" | bc)" "$(awk '{print $1 + $2}' "$work/$name.cpu")" "$viewcpu" \
    "$(ddrescuelog -l- "$work/$name.img.map" | wc -l)"
}

echo "load: $(uptime)"
# Read once so that the first tool does not pay for a cold page cache.
cat "$card" >/dev/null
echo "card: $card ($(stat -c %s "$card") bytes), failing sectors: $ranges"
measure quillmark "$recover" image "$mnt/disk.img" --to "$work/quillmark.img"
measure ddrescue ddrescue -r1 "$mnt/disk.img" "$work/ddrescue.img" "$work/ddrescue.img.map"
if cmp -s "$work/quillmark.img" "$work/ddrescue.img"; then echo "images: equal"; else echo "images: DIFFER"; fi
if ddrescuelog -P "$work/ddrescue.img.map" "$work/quillmark.img.map" >/dev/null 2>&1; then
  echo "maps: the same finished blocks"
else
  echo "maps: DIFFER"
fi
