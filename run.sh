#!/usr/bin/env bash
# The main job: installs what is missing, builds quillmark-recover and
# recovers the bundled sample card into ./recovered, then builds the desktop
# application quillmark (the longer build, so the job's result comes first).
# The sample card (a small FAT32 camera card with photos and a clip, some
# deleted, then quick-formatted) is generated on the first run into sample/.
# At the end it says how to start the desktop application.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target quillmark-recover
./build/default/src/cli/quillmark-recover --version

card=sample/sample-card.img
if [ ! -f "$card" ] || [ ! -f sample/MANIFEST ]; then
  echo "run.sh: generating the sample card (first run only)..." >&2
  rm -rf sample/.making
  mkdir -p sample/.making
  (cd sample/.making && bash ../../tests/fixtures/gen/card_sample.sh sample-card.img >/dev/null)
  mv sample/.making/sample-card.img sample/.making/MANIFEST sample/
  rm -rf sample/.making
fi

set +e
./build/default/src/cli/quillmark-recover recover "$card" --to recovered
status=$?
set -e

# How many of the card's files came back byte for byte, and under their names.
python3 - sample/MANIFEST recovered <<'PY'
import hashlib, os, sys
wanted = [line.split(None, 2) for line in open(sys.argv[1]) if line.strip()]
found = {}
for root, _, files in os.walk(sys.argv[2]):
    for f in files:
        with open(os.path.join(root, f), 'rb') as fh:
            found.setdefault(hashlib.sha256(fh.read()).hexdigest(), set()).add(f.lower())
exact = sum(1 for sha, _, _ in wanted if sha in found)
named = sum(1 for sha, _, path in wanted if os.path.basename(path.strip()).lower() in found.get(sha, ()))
print(f"Sample card check: {exact} of {len(wanted)} files it ever held are in ./recovered with their exact "
      f"content, {named} of them under their original name.")
PY

echo "run.sh: building the desktop application..." >&2
cmake --build --preset default --target quillmark

cat <<EOF

The desktop application is built too. Start it (it needs root to read disks) with
  sudo $PWD/build/default/src/app/quillmark
and open the sample card with its "Open disk image..." button: $PWD/$card
EOF
exit $status
