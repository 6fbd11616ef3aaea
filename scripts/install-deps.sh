#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the fixtures and the
# benchmarks need. Does nothing when all of them are already present.
set -euo pipefail

packages=(
  # toolchain
  build-essential g++ cmake ninja-build ccache pkg-config clang-14 libclang-rt-14-dev
  # libraries
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins libqt6svg6
  libboost-regex-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
  # UI tests and screenshots
  xvfb xauth x11-apps fonts-dejavu-core fonts-wqy-microhei
  # fixture images: file systems and partition tables
  dosfstools mtools ntfs-3g exfatprogs exfat-fuse fuse3 fusefat fdisk gdisk attr util-linux
  # fixture media and archives
  imagemagick ffmpeg libimage-exiftool-perl zip unzip p7zip-full tar gzip gcab libheif-examples libjpeg-turbo-progs
  xz-utils zstd genisoimage lld-14 llvm-14
  # peers used by comparison tests and benchmarks
  sleuthkit testdisk foremost gddrescue
  # desktop integration and error report hand-off
  xdg-utils policykit-1
  # the Debian package: menu icons drawn from the SVG, and the checks of the
  # package, its menu entry, AppStream entry, man pages and shell completion
  librsvg2-bin lintian desktop-file-utils appstream man-db bash-completion zsh
  # misc tools used by scripts
  python3 python3-fusepy coreutils file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
