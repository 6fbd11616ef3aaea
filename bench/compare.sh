#!/usr/bin/env bash
# compare.sh CARD.img MANIFEST [WORKDIR]
# Recovers CARD.img with quillmark-recover, PhotoRec, The Sleuth Kit's
# tsk_recover and foremost, and prints for each the time taken, how many
# files of MANIFEST ("SHA256 SIZE PATH" per line) came back with exactly
# their content, and how many of those also kept their original name.
# WORKDIR (default: a temporary folder, removed afterwards) keeps the output.
# With QM_LIST_MISSES=1 it also names, for each tool, the files it missed.
set -uo pipefail
if [ $# -lt 2 ]; then
  echo "usage: bench/compare.sh CARD.img MANIFEST [WORKDIR]" >&2
  exit 2
fi
card=$(realpath "$1")
manifest=$(realpath "$2")
here=$(cd "$(dirname "$0")/.." && pwd)
recover=${QM_RECOVER:-$here/build/default/src/cli/quillmark-recover}
if [ $# -ge 3 ]; then
  work=$(realpath -m "$3")
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

# run NAME COMMAND...: runs the tool in WORK/NAME and notes its time.
run() {
  local name=$1
  shift
  rm -rf "${work:?}/$name"
  mkdir -p "$work/$name"
  local start end
  start=$(date +%s.%N)
  (cd "$work/$name" && timeout 1800 "$@" >"$work/$name.log" 2>&1)
  end=$(date +%s.%N)
  echo "$name $(echo "$end - $start" | bc)" >> "$work/times"
}

: > "$work/times"
[ -x "$recover" ] || { echo "compare.sh: build quillmark-recover first ($recover)" >&2; exit 2; }
run quillmark "$recover" recover "$card" --to "$work/quillmark/out"
if command -v photorec >/dev/null; then
  # PhotoRec makes its recup_dir folders but not their parent.
  run photorec bash -c 'mkdir -p out && exec photorec /log /d out/r /cmd "$0" wholespace,options,paranoid,fileopt,everything,enable,search' "$card"
fi
if command -v tsk_recover >/dev/null; then
  run tsk_recover tsk_recover -e "$card" "$work/tsk_recover/out"
fi
if command -v foremost >/dev/null; then
  run foremost foremost -q -i "$card" -o "$work/foremost/out"
fi

python3 - "$manifest" "$work" "${QM_LIST_MISSES:-}" <<'PY'
import hashlib, os, sys
manifest, work, list_misses = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
wanted = []
for line in open(manifest):
    parts = line.split(None, 2)
    if len(parts) == 3:
        wanted.append((parts[0], int(parts[1]), os.path.basename(parts[2].strip()).lower()))
sizes = {size for _, size, _ in wanted}
times = dict(line.split() for line in open(os.path.join(work, 'times')))
print(f"{len(wanted)} files in the manifest")
print(f"{'tool':<12} {'time (s)':>9} {'exact':>6} {'exact+name':>11}")
for tool in ['quillmark', 'photorec', 'tsk_recover', 'foremost']:
    if tool not in times:
        continue
    found = {}  # sha -> set of names
    for root, _, files in os.walk(os.path.join(work, tool, 'out')):
        for f in files:
            p = os.path.join(root, f)
            try:
                if os.path.islink(p) or os.path.getsize(p) not in sizes:
                    continue
                h = hashlib.sha256(open(p, 'rb').read()).hexdigest()
            except OSError:
                continue
            found.setdefault(h, set()).add(f.lower())
    exact = sum(1 for sha, _, _ in wanted if sha in found)
    named = sum(1 for sha, _, name in wanted if name in found.get(sha, ()))
    print(f"{tool:<12} {float(times[tool]):>9.2f} {exact:>6} {named:>11}")
    if list_misses:
        missed = sorted(name for sha, _, name in wanted if sha not in found)
        print(f"  missed: {', '.join(missed) if missed else 'none'}")
PY
