#!/usr/bin/env bash
# desktop_install.sh BUILD_DIR: `cmake --install` puts the executable, the
# menu entry (through pkexec), the polkit action (naming that executable and
# keeping the display), the icon where the desktop finds them, and the help
# page that the "More" menu opens, where the installed program looks for it.
set -euo pipefail
build="${1:?usage: desktop_install.sh BUILD_DIR}"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "$*" >&2; exit 1; }
exe="$prefix/bin/quillmark"
entry="$prefix/share/applications/quillmark.desktop"
policy="$prefix/share/polkit-1/actions/com.quillmark.memcard.policy"
icon="$prefix/share/icons/hicolor/scalable/apps/quillmark.svg"
help="$prefix/share/doc/quillmark/quillmark.html"
for f in "$exe" "$entry" "$policy" "$icon" "$help"; do [ -e "$f" ] || fail "not installed: $f"; done
[ -x "$exe" ] || fail "$exe is not executable"
grep -qx "Exec=pkexec $exe" "$entry" || fail "the menu entry does not start $exe through pkexec"
grep -qx "Icon=quillmark" "$entry" || fail "the menu entry has no icon"
grep -q 'id="reporting-a-problem"' "$help" || fail "the help page has no section on reporting a problem"
grep -q "<annotate key=\"org.freedesktop.policykit.exec.path\">$exe</annotate>" "$policy" \
  || fail "the polkit action does not name $exe"
grep -q '<annotate key="org.freedesktop.policykit.exec.allow_gui">true</annotate>' "$policy" \
  || fail "the polkit action does not keep the display"
grep -q '<allow_active>auth_admin_keep</allow_active>' "$policy" || fail "the polkit action does not ask for a password"
if command -v xmllint >/dev/null; then xmllint --noout "$policy" "$icon"; fi
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi
echo "installed and consistent"
