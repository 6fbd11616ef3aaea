#!/usr/bin/env bash
# compare_damaged.sh CARD.img MANIFEST RANGES [WORKDIR]
# bench/compare.sh through a read-only FUSE view of CARD.img whose reads
# fail with EIO in RANGES (bytes, "START:COUNT,..."; see
# tests/fixtures/tools/badview.py), so that every tool meets the same
# unreadable sectors. Needs /dev/fuse and python3-fusepy.
set -uo pipefail
if [ $# -lt 3 ]; then
  echo "usage: bench/compare_damaged.sh CARD.img MANIFEST RANGES [WORKDIR]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
card=$(realpath "$1")
manifest=$(realpath "$2")
mnt=$(mktemp -d)
/usr/bin/python3 "$here/tests/fixtures/tools/badview.py" "$card" "$mnt" "$3" &
view=$!
cleanup() {
  fusermount -u "$mnt" 2>/dev/null || umount -l "$mnt" 2>/dev/null
  kill "$view" 2>/dev/null
  wait "$view" 2>/dev/null
  rmdir "$mnt"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -e "$mnt/disk.img" ] && break; sleep 0.1; done
[ -e "$mnt/disk.img" ] || { echo "compare_damaged.sh: the FUSE view did not come up" >&2; exit 1; }
"$here/bench/compare.sh" "$mnt/disk.img" "$manifest" "${@:4}"
