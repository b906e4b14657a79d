#!/usr/bin/env bash
# Runs the real player under Xvfb with each shipped skin: takes a screenshot
# of each, and checks that a second launch hands its file to the running
# player and ends quickly.
#   end_to_end.sh <solvanta binary> <screenshot folder>
set -euo pipefail

player=$(realpath "$1")
shots=$2
bindir=$(cd "$(dirname "$player")" && pwd)
mkdir -p "$shots"

source "$(dirname "$0")/../../testsupport/xvfb_session.sh"
xvfb_session_start 800x480

mkdir -p "$work/media/sub" "$work/elsewhere"
clip="$work/media/a clip.mpg"
: >"$clip"
: >"$work/media/sub/b.mpg"

for skin in classic1 small; do
  settings bFirst=1 "mCurrentSkin=$bindir/skin/$skin.ini"
  log=$work/$skin.log
  start_player "$player" "$log"
  first=$player_pid
  # The window starts at (160, bottom - 250), shaped by its mask: its corner
  # pixel shows the black root window, its body the skin, and the lit area
  # matches the mask's.
  read -r left top <<<"160 $((480 - 250))"
  for _ in $(seq 40); do  # until the window is mapped and painted
    import -window root "$shots/$skin.png"
    [[ $(pixel "$shots/$skin.png" $((left + 30)) $((top + 30))) != 0,0,0 ]] && break
    sleep 0.1
  done
  sleep 0.3
  import -window root "$shots/$skin.png"
  [[ $(pixel "$shots/$skin.png" "$left" "$top") == 0,0,0 ]] || fail "$skin: the window's corner is not cut away"
  [[ $(pixel "$shots/$skin.png" $((left + 30)) $((top + 30))) != 0,0,0 ]] || fail "$skin: no skin at the window's body"
  lit=$(convert "$shots/$skin.png" -colorspace Gray -threshold 1% -format '%[fx:mean*w*h]' info:)
  opaque=$(convert "$bindir/skin/${skin}_mask.png" -colorspace Gray -negate -threshold 50% -format '%[fx:mean*w*h]' info:)
  awk -v a="$lit" -v b="$opaque" 'BEGIN { exit !(a > 0.97 * b && a < 1.03 * b) }' ||
    fail "$skin: $lit pixels lit where the mask has $opaque"

  # A second launch with a path: it must end at once, the first takes the path.
  start=$(date +%s%N)
  timeout 5 "$player" "$clip" >"$work/second.log" 2>&1 || fail "$skin: second launch failed"
  elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
  (( elapsed_ms < 2000 )) || fail "$skin: second launch took ${elapsed_ms} ms"
  wait_for_line "$log" "pendingFile: $clip\$" 30 || fail "$skin: hand-off of the path not seen: $(cat "$log")"
  grep -q "first instance listening" "$work/second.log" && fail "$skin: second launch became a player"

  # A relative path is made absolute against the second launch's folder.
  (cd "$work/media" && timeout 5 "$player" sub/b.mpg >/dev/null 2>&1) || fail "$skin: relative launch failed"
  wait_for_line "$log" "pendingFile: $work/media/sub/b.mpg\$" 30 || fail "$skin: relative path not made absolute"

  # Without a path the running player only comes forward.
  (cd "$work/elsewhere" && timeout 5 "$player" >/dev/null 2>&1) || fail "$skin: plain second launch failed"
  for _ in $(seq 30); do (( $(grep -c "hand-off received" "$log") == 3 )) && break; sleep 0.1; done
  (( $(grep -c "hand-off received" "$log") == 3 )) || fail "$skin: plain second launch not received"
  kill -0 "$first" || fail "$skin: the first player ended"

  stop_player
  echo "$skin: screenshot $shots/$skin.png, second launch ended after ${elapsed_ms} ms"
done
