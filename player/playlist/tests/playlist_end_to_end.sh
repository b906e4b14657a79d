#!/usr/bin/env bash
# Plays an M3U playlist in the real player under Xvfb: two generated clips,
# one named relative to the list and one absolute, CR LF lines and a comment.
# The second must follow the first and nothing after it; the same list handed
# over by a second launch starts again; with loop switched on (the skin's loop
# button) the first must start again after the second.
#   playlist_end_to_end.sh <solvanta binary> <screenshot folder>
set -euo pipefail

player=$(realpath "$1")
shots=$2
bindir=$(cd "$(dirname "$player")" && pwd)
mkdir -p "$shots"

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

export XDG_CONFIG_HOME=$work/config
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME/Kestrelvan" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_LOGGING_RULES="solvanta.shell.info=true"
export QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$work/display")

# Two short MPEG-1 clips that tell apart by their pattern.
media=$work/media
mkdir -p "$media/clips" "$media/lists"
first=$media/clips/first.mpg
second=$media/second.mpg
ffmpeg -loglevel error -f lavfi -i testsrc=size=176x144:rate=25 -t 2 -c:v mpeg1video "$first"
ffmpeg -loglevel error -f lavfi -i smptebars=size=176x144:rate=25 -t 2 -c:v mpeg1video "$second"
list=$media/lists/list.m3u
printf '#EXTM3U\r\n../clips/first.mpg\r\n# the second clip, by its full path\r\n%s\r\n' "$second" >"$list"

printf '[Setup]\nbFirst=1\nmCurrentSkin=%s\n' "$bindir/skin/classic1.ini" \
  >"$XDG_CONFIG_HOME/Kestrelvan/Solvanta.conf"

wait_for_count() {  # log pattern count tenths-of-seconds
  for _ in $(seq "$4"); do
    (( $(grep -c -- "$2" "$1" 2>/dev/null || true) >= $3 )) && return 0
    sleep 0.1
  done
  return 1
}
openings() { grep -o 'opening: .*' "$1" | sed 's/^opening: //'; }

run_player() {  # log
  "$player" "$list" >"$1" 2>&1 &
  pids+=($!)
  wait_for_count "$1" "first instance listening" 1 100 || fail "the player did not start: $(cat "$1")"
}

# Without loop: the first clip, then the second, then nothing.
log=$work/plain.log
run_player "$log"
wait_for_count "$log" "opening: $second" 1 150 || fail "the second clip never opened: $(cat "$log")"
import -window root "$shots/playlist_second_clip.png"
sleep 5  # past the second clip's end
[[ $(openings "$log") == "$first"$'\n'"$second" ]] || fail "wrong order without loop: $(openings "$log")"
# A second launch with the list hands it over: the running player reads it
# as a playlist again, from its first entry.
timeout 5 "$player" "$list" >"$work/second.log" 2>&1 || fail "second launch failed: $(cat "$work/second.log")"
wait_for_count "$log" "opening: $first" 2 100 || fail "the handed-over list did not start: $(openings "$log")"
kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true

# With loop: the loop button is pressed while the first clip plays.
log=$work/loop.log
run_player "$log"
wait_for_count "$log" "opening: $first" 1 100 || fail "the first clip never opened: $(cat "$log")"
window=$(xdotool search --sync --name '^Solvanta$' | head -n1)
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 336)) $((Y + 127)) click 1
wait_for_count "$log" "opening: $first" 2 200 || fail "the list did not start again: $(openings "$log")"
import -window root "$shots/playlist_loop.png"
[[ $(openings "$log" | head -n3) == "$first"$'\n'"$second"$'\n'"$first" ]] ||
  fail "wrong order with loop: $(openings "$log")"
echo "playlist end to end: ok"
