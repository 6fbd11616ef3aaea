#!/usr/bin/env bash
# launcher_window.sh QUILLMARK: started as a user would (no argument, as
# root, under Xvfb), the launcher starts the working process and its window
# titled "Quillmark Memory Card Recovery | 1.1" appears within ten seconds.
# Exit 77 when not root or without Xvfb.
set -euo pipefail
exe="${1:?usage: launcher_window.sh QUILLMARK}"
[ "$(id -u)" -eq 0 ] || { echo "the launcher needs root" >&2; exit 77; }
command -v xvfb-run >/dev/null && command -v xwininfo >/dev/null || { echo "needs xvfb-run and xwininfo" >&2; exit 77; }

work="$(mktemp -d)"
cleanup() {
  # The processes of this run, by the ids they traced: worker first.
  if [ -f "$work/trace" ]; then
    for role in worker launcher; do
      for pid in $(awk -v r="$role" '$1 == r { print $2 }' "$work/trace"); do kill "$pid" 2>/dev/null || true; done
    done
  fi
  rm -rf "$work"
}
trap cleanup EXIT
export QM_TEST_TRACE="$work/trace"
export QM_TEST_IPC_SUFFIX="-uitest-$$"
export XDG_RUNTIME_DIR="$work"
cp "$exe" "$work/quillmark"

cat > "$work/run.sh" <<'RUN'
#!/usr/bin/env bash
set -u
cd "$WORK"
./quillmark &
launcher=$!
title="Quillmark Memory Card Recovery | 1.1"
for i in $(seq 1 100); do
  if xwininfo -root -tree 2>/dev/null | grep -qF "\"$title\""; then
    echo "window after $((i * 100)) ms"
    exit 0
  fi
  if ! kill -0 "$launcher" 2>/dev/null; then echo "the launcher ended" >&2; exit 1; fi
  sleep 0.1
done
echo "no window titled \"$title\" within ten seconds" >&2
xwininfo -root -tree >&2 || true
exit 1
RUN
chmod +x "$work/run.sh"
WORK="$work" xvfb-run -a -s "-screen 0 1280x900x24" "$work/run.sh"
grep -q '^worker ' "$work/trace" || { echo "no working process was started" >&2; exit 1; }
