#!/usr/bin/env bash
# Runs the real player under Xvfb: with nothing open, then playing a clip
# handed over by a second launch, then with its menu open. Checks what the
# status fields say through the shell's log and keeps a screenshot of each.
#   playback_end_to_end.sh <solvanta binary> <screenshot folder>
set -euo pipefail

player=$(realpath "$1")
shots=$2
mkdir -p "$shots"

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [[ -f $work/player.log ]] && grep -v "^ALSA\|^AL lib" "$work/player.log" | tail -n 30 >&2
  exit 1
}

export XDG_CONFIG_HOME=$work/config
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME/Kestrelvan" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[Setup]\nbFirst=1\n' >"$XDG_CONFIG_HOME/Kestrelvan/Solvanta.conf"
export QT_LOGGING_RULES="solvanta.shell.info=true"
export QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER

width=1280 height=1024
Xvfb -displayfd 3 -screen 0 ${width}x${height}x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$work/display")

log=$work/player.log
wait_for_line() {  # pattern tenths-of-seconds
  for _ in $(seq "$2"); do grep -q -- "$1" "$log" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}

# A clip whose name has capitals and blanks, long enough to watch it run.
clip="$work/media/Clip With Caps.MPG"
mkdir -p "$work/media"
ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc=size=320x240:rate=25 \
  -f lavfi -i sine=frequency=440 -t 20 -c:v mpeg2video -b:v 1M -c:a mp2 -f vob "$clip"

"$player" >"$log" 2>&1 &
first=$!
pids+=("$first")
wait_for_line "first instance listening" 100 || fail "the player did not start"
wait_for_line "status ID_PLAYBACK_STATUS = NO FILE" 50 || fail "nothing open does not show NO FILE"
wait_for_line "status ID_PLAYBACK_TIME = TIME: 00:00:00 / 00:00:00" 10 || fail "nothing open shows a time"
[[ $(grep -o "buttons: [a-z]*" "$log" | tail -n1) == "buttons: closed" ]] || fail "buttons not disabled at start"
sleep 0.5
import -window root "$shots/nothing-open.png"

timeout 5 "$player" "$clip" >/dev/null 2>&1 || fail "second launch failed"
wait_for_line "opening: $clip\$" 50 || fail "the clip was not opened as named"
wait_for_line "status ID_SONG_NAME = Clip With Caps.MPG\$" 100 || fail "the name is not shown in its own case"
wait_for_line "status ID_PLAYBACK_STATUS = PLAY\$" 50 || fail "PLAY not shown"
wait_for_line "status ID_PLAYBACK_TIME = TIME: 00:00:03 / 00:00:[12][0-9]" 100 || fail "the time does not run"
[[ $(grep -o "buttons: [a-z]*" "$log" | tail -n1) == "buttons: opened" ]] || fail "buttons not enabled"
import -window root "$shots/playing.png"

# A right click on the window's body opens the menu.
read -r left top <<<"160 $((height - 250))"
xdotool mousemove $((left + 12)) $((top + 40)) click 3
wait_for_line "open menu shown with 12 items" 50 || fail "no menu on a right click"
sleep 0.5
import -window root "$shots/menu.png"
xdotool key Escape

# Letters act wherever the keyboard is: c pauses, x plays, the space closes.
count_status() { grep -c "status ID_PLAYBACK_STATUS = $1\$" "$log" || true; }
xdotool key c
wait_for_line "status ID_PLAYBACK_STATUS = PAUSE\$" 30 || fail "c did not pause"
plays=$(count_status PLAY)
xdotool key x
for _ in $(seq 30); do (( $(count_status PLAY) > plays )) && break; sleep 0.1; done
(( $(count_status PLAY) > plays )) || fail "x did not play again"
xdotool key space
for _ in $(seq 30); do (( $(count_status "NO FILE") > 1 )) && break; sleep 0.1; done
(( $(count_status "NO FILE") > 1 )) || fail "the space did not close the clip"

kill -0 "$first" || fail "the player ended"
echo "screenshots: $shots/nothing-open.png $shots/playing.png $shots/menu.png"
