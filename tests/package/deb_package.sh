#!/usr/bin/env bash
# deb_package.sh BUILD_DIR VERSION CPACK: packs the built tree with
# `cpack -G DEB` (nothing is rebuilt) and checks the package: the files a
# user needs (both programs, menu entry, icons, polkit action, man pages,
# completion, AppStream entry, help page), no shared library of its own,
# Depends from the libraries the programs link (Qt 6, Boost.Regex, zlib) and
# the plugins Qt loads, the version of the project, and what lintian,
# desktop-file-validate and appstreamcli say. Exit 77 without dpkg-deb.
set -euo pipefail
build="${1:?usage: deb_package.sh BUILD_DIR VERSION CPACK}"
version="${2:?usage: deb_package.sh BUILD_DIR VERSION CPACK}"
cpack="${3:?usage: deb_package.sh BUILD_DIR VERSION CPACK}"
command -v dpkg-deb >/dev/null || { echo "dpkg-deb is missing: no Debian package can be made or read here" >&2; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  exit 1
fi
debs=("$work"/out/quillmark_"$version"_*.deb)
[ -f "${debs[0]}" ] || { echo "cpack made no quillmark_${version}_*.deb:" >&2; ls "$work/out" >&2; exit 1; }
deb="${debs[0]}"

faults=0
fault() { echo "$*" >&2; faults=1; }

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' > "$work/files"
for path in /usr/bin/quillmark /usr/bin/quillmark-recover \
    /usr/share/applications/quillmark.desktop \
    /usr/share/icons/hicolor/scalable/apps/quillmark.svg \
    /usr/share/icons/hicolor/48x48/apps/quillmark.png \
    /usr/share/icons/hicolor/128x128/apps/quillmark.png \
    /usr/share/icons/hicolor/256x256/apps/quillmark.png \
    /usr/share/polkit-1/actions/com.quillmark.memcard.policy \
    /usr/share/man/man1/quillmark.1.gz /usr/share/man/man1/quillmark-recover.1.gz \
    /usr/share/bash-completion/completions/quillmark-recover \
    /usr/share/zsh/vendor-completions/_quillmark-recover \
    /usr/share/metainfo/com.quillmark.memcard.metainfo.xml \
    /usr/share/doc/quillmark/quillmark.html /usr/share/doc/quillmark/copyright \
    /usr/share/doc/quillmark/changelog.gz; do
  grep -qxF "$path" "$work/files" || fault "not in the package: $path"
done
if grep -E '\.so(\.|$)|\.a$' "$work/files" >&2; then fault "the package carries libraries of its own (above)"; fi

depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 'libboost-regex1\.[0-9.]+(-icu[0-9]+)?' zlib1g libstdc\\+\\+6 libc6 \
    qt6-qpa-plugins pkexec; do
  grep -qE "(^|, )$lib( |,|$)" <<< "$depends" || fault "Depends has no $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fault "the package's version is not $version"

dpkg-deb -x "$deb" "$work/root"
root="$work/root"
said="$("$root/usr/bin/quillmark-recover" --version)"
[ "$said" = "Quillmark Memory Card Recovery $version" ] || fault "quillmark-recover --version says \"$said\", not $version"
grep -qx "Exec=pkexec /usr/bin/quillmark" "$root/usr/share/applications/quillmark.desktop" \
  || fault "the menu entry does not start /usr/bin/quillmark through pkexec"
grep -q '<annotate key="org.freedesktop.policykit.exec.path">/usr/bin/quillmark</annotate>' \
  "$root/usr/share/polkit-1/actions/com.quillmark.memcard.policy" || fault "the polkit action does not name /usr/bin/quillmark"
for size in 48 128 256; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/quillmark.png"
  file -b "$png" | grep -q "PNG image data, $size x $size" || fault "$png is not a $size x $size PNG: $(file -b "$png")"
done

missing=()
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/quillmark.desktop" || fault "desktop-file-validate failed"
else
  missing+=(desktop-file-validate)
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/com.quillmark.memcard.metainfo.xml" >&2 \
    || fault "appstreamcli validate failed"
else
  missing+=(appstreamcli)
fi
if command -v lintian >/dev/null; then
  # Errors fail the test; warnings are shown.
  lintian --fail-on error "$deb" >&2 || fault "lintian found errors"
else
  missing+=(lintian)
fi

[ $faults -eq 0 ] || exit 1
if [ ${#missing[@]} -gt 0 ]; then
  echo "the package is sound, but ${missing[*]} could not check it (not installed; see scripts/install-deps.sh)" >&2
  exit 77
fi
echo "$(basename "$deb"): $(wc -l < "$work/files") entries, Depends: $depends"
