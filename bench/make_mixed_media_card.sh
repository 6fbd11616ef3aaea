#!/usr/bin/env bash
# make_mixed_media_card.sh OUTDIR
# Builds a wiped card of music, clips, pictures, camera raw files, archives
# and documents: the files are copied onto a FAT32 volume with mtools, then
# the boot sector, both FATs and the root folder are zeroed, as a wipe of
# the file system leaves a card. Writes OUTDIR/card.img and OUTDIR/MANIFEST
# ("SHA256 SIZE PATH" per file). Then: bench/compare.sh OUTDIR/card.img
# OUTDIR/MANIFEST
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: bench/make_mixed_media_card.sh OUTDIR" >&2
  exit 2
fi
gen="$(cd "$(dirname "$0")/../tests/fixtures/gen" && pwd)"
out=$(realpath -m "$1")
rm -rf "${out:?}/files" "$out/parts"
mkdir -p "$out/files" "$out/parts"
cd "$out/parts"
source "$gen/../lib.sh"

# The fixtures' real files: tar, ZIP of every kind, documents stored as
# ZIP, gzip, MP3, transport streams, HEIC and AVIF, camera raw files,
# clips and documents of the older formats.
for fixture in carving_walks media_clips docs_files; do
  mkdir -p "$fixture" && (cd "$fixture" && bash "$gen/$fixture.sh" "$fixture.img" >/dev/null 2>&1)
  while read -r name _; do cp "$fixture/$name" "$out/files/$fixture-$name"; done < "$fixture/manifest.txt"
done

# Larger files, as a phone or a music player leaves them.
F="-hide_banner -loglevel error -y -nostdin"
B="-map_metadata -1 -fflags +bitexact -flags:v +bitexact -flags:a +bitexact"
V="-f lavfi -t 8 -i testsrc2=size=640x360:rate=25"
A="-f lavfi -t 60 -i sine=frequency=330"
ffmpeg $F $A -c:a libmp3lame -b:a 160k -id3v2_version 4 -write_id3v1 1 $B "$out/files/song.mp3"
ffmpeg $F $A -c:a libmp3lame -b:a 128k -id3v2_version 3 $B "$out/files/podcast.mp3"
ffmpeg $F $V -c:v libx264 -preset veryfast -threads 1 $B "$out/files/holiday.mp4"
ffmpeg $F $V -c:v libx264 -preset veryfast -threads 1 $B -mpegts_m2ts_mode 1 -f mpegts "$out/files/00001.mts"
ffmpeg $F $V -c:v mpeg2video $B -f mpegts "$out/files/broadcast.ts"
for i in 1 2 3 4 5 6; do photo "$((40 + i))" 1600 1200 "$out/parts/photo$i.jpg"; done
cp photo1.jpg photo2.jpg "$out/files/"
if command -v heif-enc >/dev/null 2>&1; then
  heif-enc -q 60 -o "$out/files/phone.heic" photo3.jpg >/dev/null
fi
TAR="tar --sort=name --owner=0 --group=0 --numeric-owner --mtime=@$SOURCE_DATE_EPOCH"
$TAR -cf "$out/files/photos.tar" photo3.jpg photo4.jpg photo5.jpg photo6.jpg
$TAR -cf - photo5.jpg photo6.jpg | gzip -n > "$out/files/backup.tar.gz"
zip -X -q -fd "$out/files/photos.zip" photo4.jpg photo5.jpg photo6.jpg
zip -X -q - photo3.jpg photo4.jpg | cat > "$out/files/streamed.zip"

# A FAT32 card of 4 KiB clusters, filled in order, then wiped.
card="$out/card.img"
rm -f "$card"
truncate -s 300M "$card"
mkfs.fat -F 32 -s 8 -n CARD "$card" >/dev/null
mmd -i "$card" ::DCIM
for f in "$out"/files/*; do mcopy -i "$card" "$f" ::DCIM/; done
python3 - "$card" <<'EOF'
import struct, sys
# Zeroes the boot sector, the FATs and every cluster of the root folder and
# of DCIM, so that no file system structure is left to find.
with open(sys.argv[1], "r+b") as card:
    boot = card.read(512)
    reserved, fats = struct.unpack_from("<HB", boot, 14)
    fat_sectors = struct.unpack_from("<I", boot, 36)[0]
    root = struct.unpack_from("<I", boot, 44)[0]
    per_cluster = boot[13]
    data = reserved + fats * fat_sectors
    card.seek(reserved * 512)
    fat = card.read(fat_sectors * 512)
    def chain(cluster):
        while 2 <= cluster < 0x0FFFFFF8:
            yield cluster
            cluster = struct.unpack_from("<I", fat, cluster * 4)[0] & 0x0FFFFFFF
    def cluster_at(c):
        return (data + (c - 2) * per_cluster) * 512
    folders = list(chain(root))
    card.seek(cluster_at(root))
    entries = card.read(per_cluster * 512)
    for i in range(0, len(entries), 32):
        e = entries[i:i + 32]
        if e[0:11] == b"DCIM       " and e[11] & 0x10:
            folders += list(chain((struct.unpack_from("<H", e, 20)[0] << 16) | struct.unpack_from("<H", e, 26)[0]))
    for c in folders:
        card.seek(cluster_at(c))
        card.write(bytes(per_cluster * 512))
    card.seek(0)
    card.write(bytes(512 * data))
EOF
(cd "$out/files" && sha256sum -- * | while read -r sum name; do echo "$sum $(stat -c %s "$name") $name"; done) > "$out/MANIFEST"
echo "$(wc -l < "$out/MANIFEST") files on $card" >&2
