#!/bin/bash
# The built driftmark-cli itself, as a script or a timer runs it, in the C locale: --help and
# --version answer on standard output with exit status 0; a wrong argument is told on standard
# error with the usage and exit status 2; the drives are listed, the root file system as C:.
# Then, in a real folder on a disk (beside the program), snapshot files written here are
# compared with the drive by changes (only --modified and --deleted, which look up the files
# that a snapshot lists and walk nothing) and with each other by diff: exit statuses, reports
# on standard output and in files, JSON lines, metrics files and a missing file. Standard error
# is no terminal: where all goes well it stays empty.
#
# Usage: cli_program.sh <path of the driftmark-cli binary> <expected version>
set -u
export LC_ALL=C TZ=UTC0

binary=${1:?usage: cli_program.sh <driftmark-cli> <version>}
version=${2:?usage: cli_program.sh <driftmark-cli> <version>}
scratch=$(mktemp -d "$(dirname "$binary")/cli-program.XXXXXX") || exit 1
scratch=$(realpath "$scratch")
trap 'rm -rf "$scratch"' EXIT
check_name=cli_program
source "$(dirname "$0")/expect.sh"

# run <arguments...>: sets status, out and err.
run() {
  timeout 60 "$binary" "$@" >"$scratch/out" 2>"$scratch/err"
  status=$?
  out=$(cat "$scratch/out")
  err=$(cat "$scratch/err")
}

# same <case> <expected file> <actual file>
same() {
  if cmp -s "$2" "$3"; then
    echo "cli_program: $1: ok"
  else
    echo "cli_program: FAILED: $1: the files differ:" >&2
    diff <(cat -A "$2") <(cat -A "$3") >&2
    failures=$((failures + 1))
  fi
}

# crlf <lines...>: the lines, each ended by CR LF, as snapshots and reports have them.
crlf() { printf '%s\r\n' "$@"; }

run --help
expect "--help" 0 "^Usage: driftmark-cli \[OPTIONS\] SUBCOMMAND" ""
run diff --help
expect "diff --help" 0 "^Usage: driftmark-cli diff \[OPTIONS\] OLD NEW" ""
run --version
expect "--version" 0 "^driftmark-cli $version\$" ""
run
expect "no command" 2 "" "^driftmark-cli: A subcommand is required"
run changes C: --bogus
expect "an unknown option" 2 "" "^Usage: driftmark-cli changes \[OPTIONS\] DRIVE"
run drives
expect "drives" 0 "^C:	/	[^	]+	[a-z-]+	[0-9]+	[0-9]+\$" ""

# The scratch folder's drive, and its path in the drive's form: the longest mount point of a
# drive that holds it.
letter=
mount=
while IFS=$'\t' read -r name point _; do
  if [[ "$scratch/" == "${point%/}/"* && ${#point} -ge ${#mount} ]]; then
    letter=$name
    mount=$point
  fi
done <<<"$out"
relative=${scratch#"${mount%/}"}
folder="$letter${relative//\//\\}"
echo "cli_program: the scratch folder is $folder on the drive at $mount"

details="FS: 1 [-----A---] CD: 1-1-2003 CDTime: 0:0:0:0 MD: 1-1-2003 MDTime: 0:0:0:0"
echo kept >"$scratch/kept.txt"
crlf 1000 "" "Directory: $letter\\" "Directory: $folder\\" "File: $folder\\kept.txt" "$details" >"$scratch/kept-only.txt"
crlf 1000 "" "Directory: $letter\\" "Directory: $folder\\" "File: $folder\\gone.txt" "$details" \
  "File: $folder\\kept.txt" "$details" >"$scratch/gone-and-kept.txt"

run changes "$scratch" --snapshot "$scratch/kept-only.txt" --deleted --json -o "$scratch/report.txt"
expect "changes, nothing deleted" 0 "^\{\"report\":\"$scratch/report.txt\",\"new\":null,\"modified\":null,\"deleted\":0,\"not_checked\":0\}\$" ""
run changes "$letter" --snapshot "$scratch/gone-and-kept.txt" --modified --deleted -o -
expect "changes, a file deleted and one modified" 1 "^$(printf '%s' "$folder" | sed 's/\\/\\\\/g')\\\\gone.txt" ""
grep -qF "Old File Size: 1 [-----A---] New File Size: 5 [" "$scratch/out" ||
  { echo "cli_program: FAILED: the modified file's entry: $out" >&2; failures=$((failures + 1)); }

# Two snapshots of C:, the newer written on 1 February 2004.
crlf 1000 "" "Directory: C:\\" "File: C:\\a.txt" "$details" "File: C:\\b.txt" "$details" >"$scratch/old.txt"
crlf 2000 "" "Directory: C:\\" "File: C:\\a.txt" "${details/FS: 1/FS: 2}" "File: C:\\c.txt" "${details/FS: 1/FS: 3}" \
  >"$scratch/new.txt"
touch -d "2004-02-01 12:00:00" "$scratch/new.txt"
indent="                    "
title='Report of Changes on C:\ as at 02/01/04 compared against "old.txt"'
rule=$(printf '%*s' ${#title} '' | tr ' ' -)
crlf "$rule" "$title" "$rule" \
  "" "---------" "New Files" "---------" "" \
  'C:\c.txt' "${indent}File Size: 3 [-----A---]" "${indent}Creation Date: 1-1-2003 Creation Time: 0:0:0:0" \
  "${indent}Last Modified Date: 1-1-2003 Last Modified Time: 0:0:0:0" "" \
  "" "--------------" "Modified Files" "--------------" "" \
  'C:\a.txt' "${indent}Old File Size: 1 [-----A---] New File Size: 2 [-----A---]" "" \
  "" "-------------------------" "Deleted Files/Directories" "-------------------------" "" \
  'C:\b.txt' "${indent}File Size: 1 [-----A---] " "${indent}Creation Date: 1-1-2003 Creation Time: 0:0:0:0 " \
  "${indent}Modified Date: 1-1-2003 Modified Time: 0:0:0:0" "" >"$scratch/expected.txt"

run diff "$scratch/old.txt" "$scratch/new.txt" -o - --quiet
expect "diff to standard output" 1 "^-+" ""
same "diff's report" "$scratch/expected.txt" "$scratch/out"
run diff "$scratch/old.txt" "$scratch/new.txt" --dir "$scratch/reports" --metrics "$scratch/diff.prom"
expect "diff into a folder" 1 "^$scratch/reports/Changes Of C on [0-9]+, [0-9]{6}\.txt\$" ""
same "diff's report file" "$scratch/expected.txt" "$out"
grep -qx 'driftmark_modified_entries{command="diff",drive="C:",mount_point="/"} 1' "$scratch/diff.prom" ||
  { echo "cli_program: FAILED: the metrics: $(cat "$scratch/diff.prom")" >&2; failures=$((failures + 1)); }
run diff "$scratch/new.txt" "$scratch/new.txt" -o "$scratch/same.txt"
expect "a snapshot against itself" 0 "^$scratch/same.txt\$" ""
run diff "$scratch/nope.txt" "$scratch/new.txt"
expect "a missing snapshot" 2 "" "^driftmark-cli: $scratch/nope.txt: No such file or directory\$"

[ "$(ls "$scratch" | grep -c '^\.')" -eq 0 ] || { echo "cli_program: FAILED: files left: $(ls -a "$scratch")" >&2; failures=$((failures + 1)); }
[ $failures -eq 0 ] && echo "cli_program: PASSED" || echo "cli_program: $failures case(s) FAILED" >&2
[ $failures -eq 0 ]
