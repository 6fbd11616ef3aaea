#!/usr/bin/env bash
# make_camera_image.sh OUT [MIB] [PHOTOS]: a card image of camera JPEGs
# (Exif with a thumbnail, noisy like sensor data) laid out back to back on
# 32 KiB clusters, the set of photos repeated until the image is MIB big
# (2048 by default). The photos are kept in OUT.photos/ for later runs.
set -euo pipefail
out="$1"
mib="${2:-2048}"
count="${3:-30}"
dir="$out.photos"
mkdir -p "$dir"
[ -f "$dir/thumb.jpg" ] || /usr/bin/convert -seed 99 -size 160x120 plasma:fractal -quality 75 "$dir/thumb.jpg"
for i in $(seq 1 "$count"); do
  f="$dir/IMG_$(printf %04d "$i").JPG"
  [ -f "$f" ] && continue
  w=$((2400 + 40 * (i % 10))) h=$((1600 + 30 * (i % 7)))
  /usr/bin/convert -seed "$i" -size "${w}x${h}" plasma:fractal -attenuate 0.4 +noise Gaussian -quality 92 "$f.tmp.jpg"
  exiftool -q -overwrite_original -JFIF:all= -Make=Canon -Model="Canon EOS 5D" "-ThumbnailImage<=$dir/thumb.jpg" "$f.tmp.jpg"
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
