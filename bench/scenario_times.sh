#!/usr/bin/env bash
# scenario_times.sh CARD.img...
# Times the whole job on each card as a user runs it: `quillmark-recover
# recover` from start to exit, against a plain read of the card (cat), a copy
# of the recovered bytes (cp) and The Sleuth Kit's tsk_recover on the same
# card, in the same run; best of three each. Prints seconds and the ratios
# job/(cat+cp) and job/tsk_recover.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: bench/scenario_times.sh CARD.img..." >&2
  exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${QM_RECOVER:-$root/build/default/src/cli/quillmark-recover}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Best of three wall-clock seconds of a command.
best() {
  local best=""
  for _ in 1 2 3; do
    rm -rf "$work/out" "$work/copy" "$work/tsk"
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    best=$(python3 -c "import sys; a=float(sys.argv[1]); b=sys.argv[2]; print(a if b=='' or a<float(b) else b)" \
      "$(python3 -c "print($end-$start)")" "$best")
  done
  echo "$best"
}

printf '%-40s %8s %8s %8s %8s %10s %10s\n' card cat cp job tsk job/cat+cp job/tsk
for card in "$@"; do
  cat_s=$(best cat "$card")
  "$bin" recover "$card" --to "$work/kept" >/dev/null 2>&1 || true
  cp_s=$(best cp -r "$work/kept" "$work/copy")
  rm -rf "$work/kept"
  job_s=$(best "$bin" recover "$card" --to "$work/out")
  tsk_s="-"
  if command -v tsk_recover >/dev/null; then tsk_s=$(best tsk_recover -e "$card" "$work/tsk"); fi
  python3 - "$card" "$cat_s" "$cp_s" "$job_s" "$tsk_s" <<'PY'
import os, sys
card, cat, cp, job, tsk = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), sys.argv[5]
timed = tsk != "-" and float(tsk) > 0
vs_tsk = "%10.2f" % (job / float(tsk)) if timed else "%10s" % "-"
tsk = "%8.2f" % float(tsk) if timed else "%8s" % "-"
print("%-40s %8.2f %8.2f %8.2f %s %10.2f %s" % (os.path.basename(card), cat, cp, job, tsk, job / (cat + cp), vs_tsk))
PY
done
