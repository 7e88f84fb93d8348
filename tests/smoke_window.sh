#!/bin/bash
# Starts the built program on a virtual X display and checks its real window: it appears with
# the title "Driftmark", and screenshots of it at rest, with the reports panel shown, with the
# help shown, while a snapshot is taken, and of the change viewer over a report have the
# window's sizes and show something drawn;
# the window at QT_SCALE_FACTOR=2 fits the screen and its screenshot has twice the sizes;
# a click at the centre of Stop stops that snapshot. Exits 0 only if all of that worked. The program runs from a copy in a scratch folder, so its Snapshots and Reports
# folders are made there and removed afterwards.
#
# Usage: smoke_window.sh <path of the driftmark binary> [folder to keep the screenshots in]
set -u

say() { echo "smoke_window: $*"; }
fail() {
  echo "smoke_window: FAILED: $*" >&2
  exit 1
}

# The first folder, of the temporary one and the binary's, that lies on a disk: a memory file
# system is no drive of the program's, and it would then move its working folders elsewhere.
make_scratch() {
  local base
  for base in "${TMPDIR:-/tmp}" "$(dirname "$1")"; do
    case "$(stat -f -c %T "$base" 2>/dev/null)" in
      tmpfs | ramfs | "") continue ;;
    esac
    mktemp -d "$base/driftmark-smoke.XXXXXX" && return 0
  done
  mktemp -d
}

# ---- Outside the virtual display: prepare a scratch copy and start the display. ----
if [ "${SMOKE_WINDOW_INSIDE:-}" != 1 ]; then
  binary=${1:?usage: smoke_window.sh <path of the driftmark binary> [screenshot folder]}
  keep=${2:-}
  for tool in xvfb-run xauth xwininfo xdotool import identify; do
    command -v "$tool" >/dev/null ||
      fail "$tool is not installed (packages xvfb, xauth, x11-utils, xdotool, imagemagick)"
  done
  [ -x "$binary" ] || fail "$binary is not an executable program"
  scratch=$(make_scratch "$binary") || fail "cannot make a scratch folder"
  trap 'rm -rf "$scratch"' EXIT
  mkdir -p "$scratch/app" "$scratch/home/data" "$scratch/shots" "$scratch/runtime"
  chmod 700 "$scratch/runtime"
  cp "$binary" "$scratch/app/driftmark" || fail "cannot copy $binary to $scratch/app"
  say "program copied to $scratch/app"
  say "starting a virtual display of 1024x768x24"
  SMOKE_WINDOW_INSIDE=1 HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/data" XDG_RUNTIME_DIR="$scratch/runtime" \
    xvfb-run -a -s "-screen 0 1024x768x24" /bin/bash "$(readlink -f "$0")" "$scratch/app/driftmark" "$scratch/shots"
  status=$?
  if [ -n "$keep" ]; then
    mkdir -p "$keep" && cp "$scratch"/shots/*.png "$keep"/ && say "screenshots kept in $keep"
  fi
  [ $status -eq 0 ] && say "PASSED" || say "FAILED (status $status)"
  exit $status
fi

# ---- On the virtual display. ----
app=$1
shots=$2
log="$shots/program.log"
id=

"$app" >"$log" 2>&1 &
pid=$!
# Only the program started here is ended, by its id, whatever happens below.
trap 'kill "$pid" 2>/dev/null' EXIT

fail_with_log() {
  echo "smoke_window: program output:" >&2
  sed 's/^/  /' "$log" >&2
  fail "$@"
}

# wait_for <seconds> <command...>: true once the command succeeds, false when time is up or
# the program has ended.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    kill -0 "$pid" 2>/dev/null || return 1
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.2
  done
}

find_window() {
  id=$(xwininfo -root -tree | awk '$2 == "\"Driftmark\":" { print $1; exit }')
  [ -n "$id" ] && xwininfo -id "$id" | grep -q "Map State: IsViewable"
}
window_height() { xwininfo -id "$id" | awk '$1 == "Height:" { print $2 }'; }
window_title() { xwininfo -id "$id" | sed -n 's/^xwininfo: Window id: [^ ]* "\(.*\)"$/\1/p'; }
height_is() { [ "$(window_height)" = "$1" ]; }
title_is() { [ "$(window_title)" = "$1" ]; }

# shot <name> <width>x<height>: a screenshot of the window, of that size and not of one colour.
shot() {
  local file="$shots/$1.png" size colours
  sleep 0.5  # lets the window finish painting
  import -window "$id" "$file" 2>/dev/null || fail_with_log "cannot take the screenshot $1"
  size=$(identify -format '%wx%h' "$file") || fail "cannot read the screenshot $file"
  [ "$size" = "$2" ] || fail "the screenshot $1 is $size, expected $2"
  colours=$(identify -format '%k' "$file")
  [ "$colours" -gt 1 ] || fail "the screenshot $1 is blank"
  say "screenshot $1: $size, $colours colours"
}

# The buttons' centres, in window coordinates.
click() { xdotool mousemove --window "$id" "$1" "$2" click 1; }

say "program started (process $pid)"
if ! wait_for 30 find_window; then
  kill -0 "$pid" 2>/dev/null || fail_with_log "the program ended before its window appeared"
  fail_with_log "no window titled \"Driftmark\" appeared within 30 seconds"
fi
say "window \"Driftmark\" appeared: $id, height $(window_height)"
height_is 285 || fail "the window is $(window_height) pixels high, expected 285"
[ -d "${app%/*}/Snapshots" ] && [ -d "${app%/*}/Reports" ] || fail "no Snapshots and Reports folders beside the program"
say "Snapshots and Reports folders made beside the program"
shot at-rest 394x285

click 68 202  # Show Reports
wait_for 10 height_is 402 || fail "Show Reports did not grow the window to 402 pixels (it is $(window_height))"
title_is "Driftmark" || fail "the title reads \"$(window_title)\" with the reports shown"
say "Show Reports clicked: the window is 402 pixels high"
shot reports-shown 394x402

xdotool windowfocus "$id"
xdotool key alt+h
wait_for 10 title_is "Driftmark (Click to return to menu)" ||
  fail "Alt+H did not show the help (title \"$(window_title)\")"
say "Alt+H pressed: the help is shown"
shot help-shown 394x402

click 197 300  # anywhere on the help
wait_for 10 title_is "Driftmark" || fail "a click on the help did not return to the menu (title \"$(window_title)\")"
say "help clicked: back to the menu"
xdotool key alt+s
wait_for 10 height_is 285 || fail "Alt+S did not hide the reports (the window is $(window_height) pixels high)"
say "Alt+S pressed: the reports hidden, the window back to 285 pixels"

# A snapshot of drive C:, the root file system, runs long enough to be seen, and is held still
# (the program stopped by its id) for the screenshot: Stop must show whole. One that ends before
# it is seen, on a small machine, is taken again.
snapshots="${app%/*}/Snapshots"
scan_running() { case "$(window_title)" in "Driftmark ["*) return 0 ;; *) return 1 ;; esac; }
held=
for attempt in 1 2 3; do
  click 68 106  # Take Snapshot
  for _ in $(seq 200); do
    if scan_running; then
      kill -STOP "$pid"
      held=1
      break 2
    fi
    sleep 0.05
  done
  wait_for 120 title_is "Driftmark" || fail_with_log "Take Snapshot did not end"
  rm -f "$snapshots"/*
done
[ -n "$held" ] || fail_with_log "no snapshot was seen running in three tries"
say "Take Snapshot clicked: the scan runs (title \"$(window_title)\")"
shot scan-running 394x285
kill -CONT "$pid"
click 196 236  # the centre of Stop
wait_for 20 title_is "Driftmark" || fail_with_log "a click at the centre of Stop did not stop the scan"
[ -z "$(ls -A "$snapshots")" ] || fail "the stopped scan left a snapshot: $(ls "$snapshots")"
say "Stop clicked at its centre: the scan stopped and left no snapshot"

# Without a window manager nothing here can ask the window to close, so the program is ended
# by its own process id; it must still be running then, and end at once.
kill -0 "$pid" 2>/dev/null || fail_with_log "the program ended by itself"
kill -TERM "$pid"
wait "$pid"
status=$?
[ $status -eq 143 ] || fail_with_log "the program ended with status $status instead of by the terminate signal"
trap - EXIT
say "program ended and its window closed"

# The change viewer, as the desktop's "Open with" starts it: a report of one new file and one
# deleted folder, its window found by its title and shot (a size of its own choosing).
report="$shots/Changes Of C on 1122026, 120000.txt"
title="Report of Changes on C:\\ as at 1/12/2026 compared against \"Snap Of C on 1122026, 090000.txt\""
rule=$(printf '%*s' "${#title}" '' | tr ' ' -)
indent="                    "
printf '%s\r\n' "$rule" "$title" "$rule" "" "---------" "New Files" "---------" "" \
  'C:\home\user\notes.txt' "${indent}File Size: 1024 [-----A---]" \
  "${indent}Creation Date: 1-12-2026 Creation Time: 11:0:0:0" \
  "${indent}Last Modified Date: 1-12-2026 Last Modified Time: 11:0:0:0" "" \
  "" "--------------" "Modified Files" "--------------" "" "No Changes" "" \
  "" "-------------------------" "Deleted Files/Directories" "-------------------------" "" \
  'C:\home\user\old\' "" >"$report"
"$app" --changes "$report" >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null' EXIT
find_viewer() {
  id=$(xwininfo -root -tree | awk -v t="\"Changes - ${report##*/}\":" 'index($0, t) { print $1; exit }')
  [ -n "$id" ] && xwininfo -id "$id" | grep -q "Map State: IsViewable"
}
wait_for 30 find_viewer || fail_with_log "no change viewer titled \"Changes - ${report##*/}\" appeared"
size=$(xwininfo -id "$id" | awk '$1 == "Width:" { w = $2 } $1 == "Height:" { h = $2 } END { print w "x" h }')
shot change-viewer "$size"
say "the change viewer shows the report"
kill -TERM "$pid"
wait "$pid"
trap - EXIT

# The same program at twice the scale, as on a high-density screen: the window keeps its
# layout at twice the device pixels, and lies whole on the virtual screen.
QT_SCALE_FACTOR=2 "$app" >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null' EXIT
wait_for 30 find_window || fail_with_log "no window titled \"Driftmark\" appeared at scale 2"
screen=$(xwininfo -root | awk '$1 == "Width:" { w = $2 } $1 == "Height:" { h = $2 } END { print w " " h }')
read -r x y width height < <(xwininfo -id "$id" |
  awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } $1 == "Width:" { w = $2 }
       $1 == "Height:" { h = $2 } END { print x, y, w, h }')
read -r screen_width screen_height <<<"$screen"
[ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + width)) -le "$screen_width" ] && [ $((y + height)) -le "$screen_height" ] ||
  fail "at scale 2 the window (${width}x${height} at $x,$y) does not fit the screen of ${screen_width}x${screen_height}"
say "at scale 2 the window is ${width}x${height} at $x,$y, within the screen"
shot at-rest-scale-2 788x570
kill -TERM "$pid"
wait "$pid"
trap - EXIT
