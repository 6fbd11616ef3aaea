#!/usr/bin/env bash
# make_scenario_cards.sh OUTDIR [SCENARIO...]
# Builds the camera cards that bench/compare.sh measures, each with its
# MANIFEST of every file the card ever held:
#   OUTDIR/deleted/card.img     photos and clips, some deleted
#   OUTDIR/fragmented/card.img  files written in pieces into holes, some deleted
#   OUTDIR/formatted/card.img   photos and clips, some deleted, then quick-formatted
#   OUTDIR/exfat_deleted/card.img    an exFAT card (32 KiB clusters): shots deleted,
#                                    later ones written into the holes, in pieces
#   OUTDIR/exfat_formatted/card.img  the same exFAT card, then quick-formatted
# Then, for example: bench/compare.sh OUTDIR/deleted/card.img OUTDIR/deleted/MANIFEST
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: bench/make_scenario_cards.sh OUTDIR [deleted|fragmented|formatted|exfat_deleted|exfat_formatted ...]" >&2
  exit 2
fi
gen="$(cd "$(dirname "$0")/../tests/fixtures/gen" && pwd)"
out=$(realpath -m "$1")
shift
scenarios=("$@")
[ ${#scenarios[@]} -gt 0 ] || scenarios=(deleted fragmented formatted exfat_deleted exfat_formatted)
for s in "${scenarios[@]}"; do
  [ -f "$gen/card_$s.sh" ] || { echo "no scenario $s" >&2; exit 2; }
  rm -rf "${out:?}/$s"
  mkdir -p "$out/$s"
  echo "building $out/$s/card.img" >&2
  (cd "$out/$s" && bash "$gen/card_$s.sh" card.img)
done
