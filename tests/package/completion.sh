#!/usr/bin/env bash
# completion.sh PROGRAM SOURCE_DIR: the bash completion of quillmark-recover
# offers its commands and options, the numbers and nodes `devices` lists, .qms
# files for a saved scan, folders for --to; every option `--help` prints is
# completed for some command, in bash and in zsh. Exit 77 without
# bash-completion.
set -euo pipefail
program="${1:?usage: completion.sh PROGRAM SOURCE_DIR}"
source_dir="${2:?usage: completion.sh PROGRAM SOURCE_DIR}"
bash_file="$source_dir/packaging/completion/quillmark-recover.bash"
zsh_file="$source_dir/packaging/completion/_quillmark-recover"
[ -f /usr/share/bash-completion/bash_completion ] || { echo "bash-completion is not installed" >&2; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A stand-in that lists two disks and a volume, as `devices` does.
mkdir "$work/bin" "$work/files" "$work/files/Pictures"
cat > "$work/bin/quillmark-recover" <<'STUB'
#!/bin/sh
[ "$1" = devices ] || exit 2
cat <<'LIST'
Disks:
   1  /dev/sda         238.5 GB  ATA Samsung SSD 860 (sata)
   2  /dev/mmcblk0      29.7 GB  SD card (mmc)
Devices:
   3  FAT32        29.7 GB  "CANON"          (not mounted)            /dev/mmcblk0 at sector 8192  Partition 1
LIST
STUB
chmod +x "$work/bin/quillmark-recover"
touch "$work/files/card.img" "$work/files/card.qms" "$work/files/notes.txt"

complete_line() {  # complete_line LINE: the words offered at the end of LINE
  (
    cd "$work/files"
    PATH="$work/bin:$PATH"
    # shellcheck disable=SC1091
    source /usr/share/bash-completion/bash_completion
    # shellcheck disable=SC1090
    source "$bash_file"
    COMP_LINE="$1"
    COMP_POINT=${#COMP_LINE}
    read -r -a COMP_WORDS <<< "$COMP_LINE"
    [[ "$COMP_LINE" == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _quillmark_recover
    printf '%s\n' "${COMPREPLY[@]}" | sort
  )
}

faults=0
expect() {  # expect LINE WORD...: each WORD is offered
  local line="$1" offered word
  shift
  offered="$(complete_line "$line")"
  for word in "$@"; do
    grep -qxF -- "$word" <<< "$offered" || { echo "\"$line\" does not offer $word (offers: ${offered//$'\n'/ })" >&2; faults=1; }
  done
}
refuse() {  # refuse LINE WORD...: no WORD is offered
  local line="$1" offered word
  shift
  offered="$(complete_line "$line")"
  for word in "$@"; do
    if grep -qxF -- "$word" <<< "$offered"; then echo "\"$line\" offers $word" >&2; faults=1; fi
  done
}

expect "quillmark-recover " devices scan recover image --help --version
expect "quillmark-recover rec" recover
expect "quillmark-recover scan " 1 2 3 /dev/sda /dev/mmcblk0 card.img
expect "quillmark-recover image /dev/mm" /dev/mmcblk0
expect "quillmark-recover scan --session " card.qms Pictures
refuse "quillmark-recover scan --session " card.img notes.txt
expect "quillmark-recover recover card.img --to " Pictures
refuse "quillmark-recover recover card.img --to " card.img
expect "quillmark-recover recover --session card.qms --source " 2 /dev/mmcblk0 card.img
expect "quillmark-recover recover card.img --de" --deleted-only
expect "quillmark-recover image /dev/sda --r" --retries --reverse
refuse "quillmark-recover image /dev/sda --" --list --deleted-only

# Every option of --help is completed for some command, in both shells.
offered="$(for c in scan recover image; do complete_line "quillmark-recover $c x --"; done | sort -u)"
for option in $("$program" --help | grep -oE -- '(^|[^a-z-])--[a-z][a-z0-9-]*' | grep -oE -- '--[a-z0-9-]+' | sort -u); do
  [ "$option" = --version ] && continue  # a command of its own, offered first
  grep -qxF -- "$option" <<< "$offered" || { echo "bash does not complete $option" >&2; faults=1; }
  grep -qE -- "['\)]$option\\[" "$zsh_file" || { echo "zsh does not complete $option" >&2; faults=1; }
done
if command -v zsh >/dev/null; then
  zsh -n "$zsh_file" || faults=1
else
  echo "zsh is not installed: its completion was only read, not parsed" >&2
fi
[ $faults -eq 0 ] || exit 1
echo "completion offers what quillmark-recover takes"
