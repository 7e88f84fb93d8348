#!/bin/bash
# driftmark-cli's metrics as Prometheus gets them: Debian's prometheus-node-exporter is started
# on 127.0.0.1 (a free port) with its textfile collector on a scratch folder, driftmark-cli
# changes writes its --metrics file there (a file deleted and one modified since a snapshot
# written here), and /metrics, scraped over bash's /dev/tcp, must carry Driftmark's series
# with their values, the file's age, and no error of the collector. The exporter is stopped by
# its process id. Exits 77 (skipped) where prometheus-node-exporter is not installed.
#
# Usage: node_exporter.sh <path of the driftmark-cli binary>
set -u
export LC_ALL=C TZ=UTC0

binary=${1:?usage: node_exporter.sh <driftmark-cli>}
exporter=$(command -v prometheus-node-exporter) ||
  { echo "node_exporter: SKIPPED: prometheus-node-exporter is not installed (apt-get install prometheus-node-exporter)"; exit 77; }
# Beside the program: a disk, where /tmp may be a memory file system, which is no drive.
scratch=$(mktemp -d "$(dirname "$binary")/node-exporter.XXXXXX") || exit 1
scratch=$(realpath "$scratch")
pid=
stop() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi
  rm -rf "$scratch"
}
trap stop EXIT
check_name=node_exporter
source "$(dirname "$0")/expect.sh"
fail() {
  echo "node_exporter: FAILED: $*" >&2
  exit 1
}

# The scratch folder's drive and its drive-form path: the longest mount point that holds it.
letter= mount=
while IFS=$'\t' read -r name point _; do
  if [[ "$scratch/" == "${point%/}/"* && ${#point} -ge ${#mount} ]]; then
    letter=$name
    mount=$point
  fi
done < <("$binary" drives)
[ -n "$letter" ] || fail "no drive holds $scratch"
relative=${scratch#"${mount%/}"}
folder="$letter${relative//\//\\}"

details="FS: 1 [-----A---] CD: 1-1-2003 CDTime: 0:0:0:0 MD: 1-1-2003 MDTime: 0:0:0:0"
echo kept >"$scratch/kept.txt"
printf '%s\r\n' 1000 "" "Directory: $letter\\" "Directory: $folder\\" "File: $folder\\gone.txt" "$details" \
  "File: $folder\\kept.txt" "$details" >"$scratch/snapshot.txt"
mkdir "$scratch/textfile"
timeout 60 "$binary" changes "$scratch" --snapshot "$scratch/snapshot.txt" --modified --deleted --quiet \
  --dir "$scratch/reports" --metrics "$scratch/textfile/driftmark.prom" >"$scratch/out" 2>"$scratch/err"
status=$? out=$(cat "$scratch/out") err=$(cat "$scratch/err")
expect "changes --metrics" 1 "^$scratch/reports/Changes Of " ""

# A free port: one that nothing answers on, and that the exporter then holds.
for attempt in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 40000))
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && continue
  "$exporter" --web.listen-address="127.0.0.1:$port" --collector.disable-defaults --collector.textfile \
    --collector.textfile.directory="$scratch/textfile" >"$scratch/exporter.log" 2>&1 &
  pid=$!
  for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break 2
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=
done
[ -n "$pid" ] || fail "prometheus-node-exporter did not start: $(cat "$scratch/exporter.log")"
echo "node_exporter: prometheus-node-exporter (process $pid) listens on 127.0.0.1:$port"

exec 3<>"/dev/tcp/127.0.0.1/$port" || fail "cannot connect to 127.0.0.1:$port"
printf 'GET /metrics HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3
timeout 10 cat <&3 | tr -d '\r' >"$scratch/scrape"
exec 3<&-
grep -q '^HTTP/1\.[01] 200' "$scratch/scrape" || fail "the scrape: $(head -5 "$scratch/scrape")"

labels="command=\"changes\",drive=\"$letter\",mount_point=\"$mount\""
for line in "driftmark_modified_entries{$labels} 1" "driftmark_deleted_entries{$labels} 1" \
  "driftmark_folders_not_checked{$labels} 0" "node_textfile_scrape_error 0"; do
  status=0 out=$line err=
  grep -qxF "$line" "$scratch/scrape" || status=1
  expect "scraped: $line" 0 "." ""
done
status=0 out= err=
grep -qE "^node_textfile_mtime_seconds\{file=\"[^\"]*driftmark\.prom\"\} [0-9.e+]+\$" "$scratch/scrape" || status=1
grep -q '^driftmark_new_entries' "$scratch/scrape" && status=1  # not wanted: no series
grep -qE "^driftmark_scan_end_timestamp_seconds\{$labels\} [0-9.e+]+\$" "$scratch/scrape" || status=1
expect "scraped: the file's age and the scan's end, no series of a section not wanted" 0 "" ""

kill "$pid" && wait "$pid" 2>/dev/null
kill -0 "$pid" 2>/dev/null && fail "prometheus-node-exporter (process $pid) did not stop"
pid=
[ $failures -eq 0 ] && echo "node_exporter: PASSED" || echo "node_exporter: $failures case(s) FAILED" >&2
[ $failures -eq 0 ]
