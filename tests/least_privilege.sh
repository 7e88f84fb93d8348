#!/bin/bash
# The built driftmark-cli as the system units run it, without systemd: a user other than root
# (nobody) that holds only CAP_DAC_READ_SEARCH and can gain nothing more (setpriv), in a mount
# namespace like a hardened service's: the drive read-only, and its data folder and the
# textfile collector's bound onto themselves, writable. On a drive of its own (a loop-mounted
# ext4 image), a folder of root's, mode 0700, with files and folders that only root may open,
# is recorded whole with --deep --contents, compared with no change and no folder left
# unchecked, and seen so by root too. The units' own command lines, in their umasks, leave a
# report in the data folder and metrics that others may read; nothing else is written: the
# home and temporary folders stay empty. Where strace is installed, every system call that the
# runs make is one that the units' filter lets through (@system-service but @privileged and
# @resources, as systemd-analyze lists them). Exits 77 (skipped), saying why, where the
# machine refuses a loop mount, a namespace or the capabilities.
#
# Usage: least_privilege.sh <path of the built driftmark-cli>
set -u
export LC_ALL=C TZ=UTC0

binary=${1:?usage: least_privilege.sh <driftmark-cli>}
check_name=least_privilege
skip() {
  echo "least_privilege: SKIPPED: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "needs root to mount a drive and hand the program to another user"
for tool in setpriv unshare mount /sbin/mkfs.ext4; do
  command -v $tool >/dev/null || skip "$tool is not installed"
done

# On a disk beside the program: the data folder must not lie on a memory file system.
scratch=$(mktemp -d "$(dirname "$binary")/least-privilege.XXXXXX") || exit 1
scratch=$(realpath "$scratch")
drive=$scratch/drive
trap 'mountpoint -q "$drive" && umount "$drive"; rm -rf "$scratch"' EXIT
source "$(dirname "$0")/expect.sh"
# failed <what>: a check other than expect's, told and counted alike.
failed() {
  echo "least_privilege: FAILED: $*" >&2
  failures=$((failures + 1))
}

# An installed copy, which keeps its data in $XDG_DATA_HOME/driftmark as the units have it.
mkdir -p "$scratch/bin" "$drive"
cp "$binary" "$scratch/bin/driftmark-cli"
truncate -s 32M "$scratch/drive.img"
/sbin/mkfs.ext4 -q -F "$scratch/drive.img" || skip "mkfs.ext4 cannot make an image"
mount -o loop "$scratch/drive.img" "$drive" 2>"$scratch/mount.err" || skip "no loop mount: $(cat "$scratch/mount.err")"

# Root's folder, closed to everyone else, down to a file no one may read and a folder no one
# may open.
secret=$drive/root-only
mkdir -p "$secret/keys" "$secret/closed/deeper"
printf 'root\n' >"$secret/keys/id"
printf 'nobody reads this\n' >"$secret/closed/deeper/sealed"
printf '#!/bin/sh\n' >"$secret/setuid"
ln -s keys/id "$secret/link"
ln "$secret/keys/id" "$secret/keys/second name"
chmod 0700 "$secret" "$secret/keys"
chmod 0600 "$secret/keys/id"
chmod 0000 "$secret/closed/deeper/sealed" "$secret/closed/deeper" "$secret/closed"
chmod 4750 "$secret/setuid"

# The data folder as systemd's StateDirectory= makes it, another collector's metrics where the
# unit lets the program write too, and a home and temporary folder that the user may write but
# the program must not.
data=$drive/var/lib/driftmark
collector=$drive/var/lib/prometheus/node-exporter
mkdir -p "$data" "$collector" "$scratch/home" "$scratch/tmp"
printf 'apt_upgrades_pending 0\n' >"$collector/apt.prom"
chown nobody: "$data" "$scratch/home" "$scratch/tmp"
chmod 0700 "$data"
regular_files=$(find "$secret" "$collector" -type f | wc -l)

# as_reader <command...>: run as the units run the program.
as_reader() {
  unshare -m --propagation private -- \
    sh -c 'mount --bind "$1" "$1" && mount --bind "$2" "$2" && mount -o remount,bind,ro "$3" && shift 3 && exec "$@"' \
    sh "$data" "$collector" "$drive" \
    setpriv --reuid=nobody --regid=nogroup --init-groups --no-new-privs --bounding-set=-all,+dac_read_search \
    --inh-caps=-all,+dac_read_search --ambient-caps=-all,+dac_read_search -- \
    env HOME="$scratch/home" TMPDIR="$scratch/tmp" XDG_DATA_HOME="$drive/var/lib" "$@"
}
capabilities=$(as_reader grep '^CapEff:' /proc/self/status 2>&1) ||
  skip "setpriv or unshare refused: $capabilities"
[ "$capabilities" = "$(printf 'CapEff:\t0000000000000004')" ] ||
  skip "the user got other capabilities than CAP_DAC_READ_SEARCH alone: $capabilities"
as_reader touch "$secret/probe" 2>/dev/null && { failed "the user may write the drive"; exit 1; }

# Each run traced, where strace is installed, into a folder that the user may write.
tracer=()
runs=0
if command -v strace >/dev/null && command -v systemd-analyze >/dev/null; then
  mkdir "$scratch/trace"
  chown nobody: "$scratch/trace"
  tracer=(strace -f -qq)
fi
# Standard error, less the notes on disks that other tests mount and copy meanwhile (two disks
# of one UUID): this test judges only what its own drive gives.
errors_of_this_drive() { grep -v ' carry one UUID (' "$scratch/err" || true; }
run() {
  runs=$((runs + 1))
  as_reader timeout 60 ${tracer[@]+"${tracer[@]}" -o "$scratch/trace/$runs"} "$scratch/bin/driftmark-cli" "$@" \
    >"$scratch/out" 2>"$scratch/err"
  status=$?
  out=$(cat "$scratch/out")
  err=$(errors_of_this_drive)
}
# The administrator lets the user write the collector's folder, before the first snapshot: a
# folder's mode and group are in the deep record, and a later change of them is a change.
chgrp nogroup "$collector"
chmod 0775 "$collector"
touch "$scratch/started"
sleep 0.01

# The snapshot as its unit takes it, in its umask.
umask 0077
run snapshot --quiet --keep 8 "$drive" --deep --contents
umask 0022
expect "snapshot --deep --contents as a reader" 0 "^$data/Snapshots/Snap Of [A-Z] on .*\\.txt\$" ""
snapshot=$out
if [ -f "$snapshot" ]; then
  for name in "var\\lib\\prometheus\\node-exporter\\apt.prom" "root-only\\keys\\id" "root-only\\keys\\second name" \
    "root-only\\closed\\deeper\\sealed" "root-only\\setuid"; do
    grep -qaF "$name" "$snapshot" || failed "the snapshot lacks $name"
  done
  digests=$(grep -acE $'\tsha256:[0-9a-f]{64}\r?$' "$snapshot.deep")
  [ "$digests" -eq "$regular_files" ] ||
    failed "$digests digests for $regular_files files in $snapshot.deep: $(cat "$snapshot.deep")"
fi

run changes "$drive" -o -
expect "changes as a reader: nothing changed, nothing left unchecked" 0 "^No Changes" ""
grep -q "^Folders Not Checked" "$scratch/out" && failed "folders not checked: $out"

# Root, who may read all, finds the drive as the reader recorded it, digests included.
status=0
XDG_DATA_HOME="$drive/var/lib" timeout 60 "$scratch/bin/driftmark-cli" changes "$drive" --snapshot "$snapshot" -o - \
  >"$scratch/out" 2>"$scratch/err" || status=$?
out=$(cat "$scratch/out") err=$(errors_of_this_drive)
expect "changes as root with the reader's snapshot" 0 "^No Changes" ""

# The report as its unit runs it, in its umask, keeping the newest 30 and writing metrics into
# the collector's folder, which the administrator let the user write; node_exporter's user,
# another, reads them.
run changes --quiet --keep 30 "$drive" --metrics "$collector/driftmark.prom"
expect "changes --keep 30 --metrics as the unit runs it" 0 "^$data/Reports/Changes Of [A-Z] on .*\\.txt\$" ""
metrics=$collector/driftmark.prom
[ "$(stat -c %a "$metrics" 2>/dev/null)" = 644 ] && grep -q '^driftmark_new_entries{' "$metrics" ||
  failed "no metrics readable by others in $metrics"

# Written by the runs: the data folder alone, and the metrics file. The scratch folder itself
# (its data folder and the traces) may lie below /tmp, where the build folder does; its home and
# temporary folders are searched by name.
written=$(find "$scratch/home" "$scratch/tmp" /tmp /var/tmp /dev/shm -xdev -path "$scratch" -prune -o \
  -user nobody -newer "$scratch/started" -print 2>/dev/null)
[ -z "$written" ] || failed "the program wrote outside its data folder: $written"
[ -z "$(find "$scratch/home" "$scratch/tmp" -mindepth 1)" ] || failed "the home or temporary folder is not empty"

# members <group>: the system calls of a group of systemd's, its groups within spelt out.
members() {
  local name
  systemd-analyze syscall-filter "$1" | tail -n +2 | sed 's/^ *//' | grep -v -e '^#' -e '^$' | while read -r name; do
    case $name in
      @*) members "$name" ;;
      *) echo "$name" ;;
    esac
  done
}
if [ ${#tracer[@]} -gt 0 ]; then
  members @system-service | sort -u >"$scratch/service.calls"
  { members @privileged && members @resources; } | sort -u >"$scratch/refused.calls"
  sed -nE 's/^[0-9]+ +([a-z0-9_]+)\(.*/\1/p' "$scratch"/trace/* | sort -u >"$scratch/made.calls"
  outside=$(comm -23 "$scratch/made.calls" <(comm -23 "$scratch/service.calls" "$scratch/refused.calls") | tr '\n' ' ')
  if [ -n "$outside" ]; then
    failed "system calls that the units' filter refuses: $outside"
  else
    echo "least_privilege: the $(wc -l <"$scratch/made.calls") system calls made all pass the units' filter"
  fi
else
  echo "least_privilege: the system-call filter not checked: strace or systemd-analyze is not installed"
fi

[ "$failures" -eq 0 ] || exit 1
echo "least_privilege: PASSED"
