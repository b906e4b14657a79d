#!/usr/bin/env bash
# Damaged copies of the authored plain disc in the real player under Xvfb.
# Each stops playback with its message box; while the box is still open a
# second launch hands the intact disc over, which closes the damaged one
# (and the window that owns the box). The player must live on and play the
# intact disc's title.
#   damaged_disc_end_to_end.sh <solvanta binary> <test-dvds folder> <log folder>
set -euo pipefail

player=$(realpath "$1")
discs=$(realpath "$2")
logs=$3
mkdir -p "$logs"

source "$(dirname "$0")/../../testsupport/xvfb_session.sh"
keep_logs_in=$logs
xvfb_session_start
settings bFirst=1

intact=$discs/plain/VIDEO_TS/VIDEO_TS.IFO
title_chapter() { echo "status ID_SONG_NAME = .*TITLE: $1 *CHAPTER: $2\$"; }

# name | how the copy's title VOB is damaged
cases=(
  "truncated-vob|head -c 150000"
  "empty-vob|head -c 0"
)
for row in "${cases[@]}"; do
  name=${row%%|*}
  damage=${row#*|}
  disc=$work/$name
  cp -r "$discs/plain" "$disc"
  vob=$disc/VIDEO_TS/VTS_01_1.VOB
  $damage "$vob" >"$vob.cut"
  mv "$vob.cut" "$vob"

  log=$work/$name.log
  start_player "$player" "$log" "$disc/VIDEO_TS/VIDEO_TS.IFO"
  wait_for_window '^Error$' 20 >/dev/null
  timeout 5 "$player" "$intact" >/dev/null 2>&1 || fail "$name: the second launch failed"
  wait_for_line "$log" "opening: $intact\$" 50 || fail "$name: the intact disc was not opened: $(tail -n 5 "$log")"
  wait_for_line "$log" "$(title_chapter 1 1)" 80 ||
    fail "$name: the intact disc did not play: $(grep -v '^AL\|^ALSA' "$log" | tail -n 5)"
  kill -0 "$player_pid" 2>/dev/null || fail "$name: the player ended: $(tail -n 5 "$log")"
  stop_player
  echo "$name: passed"
done
