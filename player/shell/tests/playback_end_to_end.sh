#!/usr/bin/env bash
# Runs the real player under Xvfb: with nothing open, then playing a clip
# handed over by a second launch, then clicking on its full-screen picture,
# then with its menu open. Checks what the status fields say through the
# shell's log and the main window's place above or below the picture, and
# keeps a screenshot of each.
#   playback_end_to_end.sh <solvanta binary> <screenshot folder>
set -euo pipefail

player=$(realpath "$1")
shots=$2
mkdir -p "$shots"

source "$(dirname "$0")/../../testsupport/xvfb_session.sh"
width=1280 height=1024
xvfb_session_start ${width}x${height}
settings bFirst=1
log=$work/player.log
fail_log=$log

# A clip whose name has capitals and blanks, long enough to watch it run.
clip="$work/media/Clip With Caps.MPG"
mkdir -p "$work/media"
ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc=size=320x240:rate=25 \
  -f lavfi -i sine=frequency=440 -t 20 -c:v mpeg2video -b:v 1M -c:a mp2 -f vob "$clip"

start_player "$player" "$log"
wait_for_line "$log" "status ID_PLAYBACK_STATUS = NO FILE" 50 || fail "nothing open does not show NO FILE"
wait_for_line "$log" "status ID_PLAYBACK_TIME = TIME: 00:00:00 / 00:00:00" 10 || fail "nothing open shows a time"
[[ $(grep -o "buttons: [a-z]*" "$log" | tail -n1) == "buttons: closed" ]] || fail "buttons not disabled at start"
sleep 0.5
import -window root "$shots/nothing-open.png"

timeout 5 "$player" "$clip" >/dev/null 2>&1 || fail "second launch failed"
wait_for_line "$log" "opening: $clip\$" 50 || fail "the clip was not opened as named"
wait_for_line "$log" "status ID_SONG_NAME = Clip With Caps.MPG\$" 100 || fail "the name is not shown in its own case"
wait_for_line "$log" "status ID_PLAYBACK_STATUS = PLAY\$" 50 || fail "PLAY not shown"
wait_for_line "$log" "status ID_PLAYBACK_TIME = TIME: 00:00:03 / 00:00:[12][0-9]" 100 || fail "the time does not run"
[[ $(grep -o "buttons: [a-z]*" "$log" | tail -n1) == "buttons: opened" ]] || fail "buttons not enabled"
import -window root "$shots/playing.png"

# In full screen a click on the picture puts the main window out of sight,
# the next one brings it back above the picture; m leaves full screen.
read -r left top <<<"160 $((height - 250))"
skin=$(pixel "$shots/nothing-open.png" $((left + 5)) $((top + 60)))
press m
sleep 1
click 1000 200
sleep 0.7
screenshot "$shots/full-screen-click1.png"
[[ $(pixel "$shots/full-screen-click1.png" $((left + 5)) $((top + 60))) != "$skin" ]] ||
  fail "the first click left the main window over the picture"
click 1000 200
sleep 0.7
screenshot "$shots/full-screen-click2.png"
[[ $(pixel "$shots/full-screen-click2.png" $((left + 5)) $((top + 60))) == "$skin" ]] ||
  fail "the second click did not bring the main window above the picture"
press m
sleep 1

# A right click on the window's body opens the menu.
xdotool mousemove $((left + 12)) $((top + 40)) click 3
wait_for_line "$log" "open menu shown with 12 items" 50 || fail "no menu on a right click"
sleep 0.5
import -window root "$shots/menu.png"
xdotool key Escape

# Letters act wherever the keyboard is: c pauses, x plays, the space closes.
xdotool key c
wait_for_line "$log" "status ID_PLAYBACK_STATUS = PAUSE\$" 30 || fail "c did not pause"
plays=$(count_lines "$log" "status ID_PLAYBACK_STATUS = PLAY\$")
xdotool key x
wait_for_count "$log" "status ID_PLAYBACK_STATUS = PLAY\$" $((plays + 1)) 30 || fail "x did not play again"
xdotool key space
wait_for_count "$log" "status ID_PLAYBACK_STATUS = NO FILE\$" 2 30 || fail "the space did not close the clip"

kill -0 "$player_pid" || fail "the player ended"
echo "screenshots: $shots/nothing-open.png $shots/playing.png $shots/full-screen-click1.png" \
  "$shots/full-screen-click2.png $shots/menu.png"
