#!/usr/bin/env bash
# screenshots.sh OUTDIR [NAME...]: renders the windows of the desktop
# application under Xvfb over a fixture card into OUTDIR/<name>.png (all
# shots, or only the NAMEs), for example:
#   home.png  the home page with a USB card reader's card and an SD card
#   scan.png  the scan panel in the middle of a scan of the card
#   tree.png  the tree panel
#   browser-lost-volume.png  a wiped card's rebuilt volume, restored names
#   home-dark.png, browser-dark.png  under a dark palette; home-hidpi.png at
#   twice the scale; browser-wide.png at 1920 x 1080
# A window gets its shot from a file under tests/ui/shots/ (see
# tests/ui/ScreenshotShot.h); nothing here changes.
# The driver is $QM_SCREENSHOT_DRIVER, else build/default/tests/ui/qm_ui_screenshots.
# Exit 77 when Xvfb or the fixture tools are missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
out="${1:?usage: screenshots.sh OUTDIR}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
driver="${QM_SCREENSHOT_DRIVER:-$source_dir/build/default/tests/ui/qm_ui_screenshots}"
command -v xvfb-run >/dev/null || { echo "screenshots need xvfb-run" >&2; exit 77; }
command -v mkfs.fat >/dev/null || { echo "screenshots need mkfs.fat" >&2; exit 77; }
[ -x "$driver" ] || { echo "no screenshot driver at $driver (build qm_ui_screenshots)" >&2; exit 1; }
set +e
card="$("$source_dir/tests/fixtures/fixture.sh" ui_card)"
rc=$?
[ $rc -eq 0 ] || exit $rc
# A wiped camera card for the lost volume's shot, opened as a disk image.
QM_SHOT_LOST_VOLUME_CARD="$("$source_dir/tests/fixtures/fixture.sh" fat32_wiped_cards)"
rc=$?
set -e
[ $rc -eq 0 ] || exit $rc
export QM_SHOT_LOST_VOLUME_CARD

machine="$(mktemp -d)"
trap 'rm -rf "$machine"' EXIT
sys="$machine/sys"
dev="$machine/dev"
mkdir -p "$sys/block" "$dev"
val() { mkdir -p "$(dirname "$1")"; printf '%s\n' "$2" > "$1"; }
disk() {  # disk NAME DEVICE_DIR MAJ:MIN SIZE REMOVABLE
  local b="$sys/devices/$2/block/$1"
  val "$b/dev" "$3"; val "$b/size" "$4"; val "$b/removable" "$5"
  ln -s "../.." "$b/device"
  ln -s "../devices/$2/block/$1" "$sys/block/$1"
}
part() {  # part DISK DEVICE_DIR NAME MAJ:MIN START SIZE
  local p="$sys/devices/$2/block/$1/$3"
  val "$p/partition" 1; val "$p/dev" "$4"; val "$p/start" "$5"; val "$p/size" "$6"
}

# A USB card reader holding the fixture card, mounted.
usb="pci0000:00/0000:00:14.0/usb2/2-1"
val "$sys/devices/$usb/idVendor" "0bda"
sdb="$usb/2-1:1.0/host6/target6:0:0/6:0:0:0"
val "$sys/devices/$sdb/vendor" "Generic "
val "$sys/devices/$sdb/model" "STORAGE DEVICE  "
sectors=$(( $(stat -c %s "$card") / 512 ))
disk sdb "$sdb" 8:16 "$sectors" 1
part sdb "$sdb" sdb1 8:17 2048 $(( sectors - 2048 ))
ln -s "$card" "$dev/sdb"
# A built-in SD reader with a second card, not mounted.
mmc="platform/soc/mmc_host/mmc0/mmc0:aaaa"
val "$sys/devices/$mmc/name" "SD32G"
val "$sys/devices/$mmc/type" "SD"
truncate -s 40M "$dev/mmcblk0"
mkfs.fat -F 32 -s 1 -n HOLIDAY -i 5d5d0001 --invariant "$dev/mmcblk0" >/dev/null
disk mmcblk0 "$mmc" 179:0 81920 0
printf '40 21 8:17 / /media/user/CARD rw,nosuid,nodev,relatime - vfat /dev/sdb1 rw\n' > "$machine/mountinfo"

xvfb-run -a -s "-screen 0 1920x1200x24" "$driver" "$machine" "$out" "${@:2}"
