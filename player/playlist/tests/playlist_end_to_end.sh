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

source "$(dirname "$0")/../../testsupport/xvfb_session.sh"
xvfb_session_start 1024x768

# Two short MPEG-1 clips that tell apart by their pattern.
media=$work/media
mkdir -p "$media/clips" "$media/lists"
first=$media/clips/first.mpg
second=$media/second.mpg
ffmpeg -loglevel error -f lavfi -i testsrc=size=176x144:rate=25 -t 2 -c:v mpeg1video "$first"
ffmpeg -loglevel error -f lavfi -i smptebars=size=176x144:rate=25 -t 2 -c:v mpeg1video "$second"
list=$media/lists/list.m3u
printf '#EXTM3U\r\n../clips/first.mpg\r\n# the second clip, by its full path\r\n%s\r\n' "$second" >"$list"

settings bFirst=1 "mCurrentSkin=$bindir/skin/classic1.ini"

openings() { grep -o 'opening: .*' "$1" | sed 's/^opening: //'; }

run_player() { start_player "$player" "$1" "$list"; }  # log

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
stop_player

# With loop: the loop button is pressed while the first clip plays.
log=$work/loop.log
run_player "$log"
wait_for_count "$log" "opening: $first" 1 100 || fail "the first clip never opened: $(cat "$log")"
window_geometry "$(wait_for_window '^Solvanta$')"
click $((X + 336)) $((Y + 127))
wait_for_count "$log" "opening: $first" 2 200 || fail "the list did not start again: $(openings "$log")"
import -window root "$shots/playlist_loop.png"
[[ $(openings "$log" | head -n3) == "$first"$'\n'"$second"$'\n'"$first" ]] ||
  fail "wrong order with loop: $(openings "$log")"
echo "playlist end to end: ok"
