#!/usr/bin/env bash
# make_named_photo_card.sh OUT [MIB] [PHOTOS]: a card image with no file
# system of camera JPEGs (noisy like sensor data, Exif with a thumbnail) on
# 32 KiB clusters, for carved_names. Every photo names the camera; all but
# every tenth its capture time; every photo whose number is not a multiple
# of three a Canon maker note with its folder and file number (as a Canon
# camera writes it). The set repeats until the image is MIB big (256 by
# default); photos are kept in OUT.photos/ for later runs.
set -euo pipefail
out="$1"
mib="${2:-256}"
count="${3:-30}"
dir="$out.photos"
mkdir -p "$dir"
[ -f "$dir/thumb.jpg" ] || /usr/bin/convert -seed 99 -size 160x120 plasma:fractal -quality 75 "$dir/thumb.jpg"
for i in $(seq 1 "$count"); do
  f="$dir/IMG_$(printf %04d "$i").JPG"
  [ -f "$f" ] && continue
  w=$((2400 + 40 * (i % 10))) h=$((1600 + 30 * (i % 7)))
  /usr/bin/convert -seed "$i" -size "${w}x${h}" plasma:fractal -attenuate 0.4 +noise Gaussian -quality 92 "$f.tmp.jpg"
  date=()
  [ $((i % 10)) -ne 0 ] && date=(-DateTimeOriginal="2024:05:$(printf %02d $((1 + i % 28))) 10:$(printf %02d "$i"):00")
  exiftool -q -overwrite_original -JFIF:all= -Make=Canon -Model="Canon EOS 5D" "${date[@]}" \
    "-ThumbnailImage<=$dir/thumb.jpg" "$f.tmp.jpg"
  if [ $((i % 3)) -ne 0 ]; then
    python3 -c "import struct,sys; sys.stdout.buffer.write(struct.pack('>HHHIII',1,8,4,1,1000000+int(sys.argv[1]),0))" "$i" > "$f.note"
    exiftool -q -overwrite_original "-MakerNotes<=$f.note" "$f.tmp.jpg"
    rm "$f.note"
  fi
  mv "$f.tmp.jpg" "$f"
done
python3 - "$out" "$mib" "$dir" <<'PY'
import glob, sys
out, mib, folder = sys.argv[1], int(sys.argv[2]), sys.argv[3]
photos = [open(p, "rb").read() for p in sorted(glob.glob(folder + "/IMG_*.JPG"))]
total, cluster, n = mib << 20, 32768, 0
with open(out, "wb") as f:
    written = 0
    while True:
        data = photos[n % len(photos)]
        padded = len(data) + (-len(data)) % cluster
        if written + padded > total:
            break
        f.write(data + bytes(padded - len(data)))
        written += padded
        n += 1
    f.write(bytes(total - written))
print(f"{n} photos, {written >> 20} MiB of photo clusters in {mib} MiB")
PY
