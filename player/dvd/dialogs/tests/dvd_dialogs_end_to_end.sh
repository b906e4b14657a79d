#!/usr/bin/env bash
# The DVD video window's dialogs in the real player under Xvfb on the
# authored menus disc (make-test-dvds), read back from the main window's
# status lines in the log and from screenshots:
#  - karaoke: the context menu's "Karaoke" on a stream without karaoke data
#    says so in a message box.
#   dvd_dialogs_end_to_end.sh <solvanta binary> <test-dvds folder> <screenshot folder> <check>
set -euo pipefail

player=$(realpath "$1")
discs=$(realpath "$2")
shots=$3
check=$4
mkdir -p "$shots"

source "$(dirname "$0")/../../../testsupport/xvfb_session.sh"
keep_logs_in=$shots
xvfb_session_start 1280x1024
settings bFirst=1

title_chapter() { echo "status ID_SONG_NAME = .*TITLE: $1 *CHAPTER: $2\$"; }
open_disc() {  # log
  start_player "$player" "$1" "$discs/menus/VIDEO_TS/VIDEO_TS.IFO"
  wait_for_line "$1" "opening: $discs/menus/VIDEO_TS/VIDEO_TS.IFO" 50 || fail "the disc was not opened: $(tail "$1")"
  dvd=$(wait_for_window 'Video Window$' 10)
  main=$(wait_for_window '^Solvanta$' 10)
}
# The root menu is up when its still has come (nothing plays in a title).
wait_for_menu() {  # log
  wait_for_line "$1" "status ID_SONG_NAME = .*MENU" 50 || sleep 2
}

check_karaoke() {
  local log=$work/karaoke.log
  open_disc "$log"
  wait_for_menu "$log"
  xdotool windowfocus "$dvd"
  press Return
  wait_for_line "$log" "$(title_chapter 1 1)" 50 || fail "button 1 did not start title 1"
  window_geometry "$dvd"
  click $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) 3
  sleep 0.5
  screenshot "$shots/context_menu.png"
  # Up from no item wraps to the last one ("Close"); then About, Karaoke.
  press Up Up Up Return
  local box
  box=$(wait_for_window '^Error!$' 5)
  screenshot "$shots/karaoke_message.png"
  xdotool windowfocus "$box"
  press Return
  stop_player
}

case $check in
  karaoke) check_karaoke ;;
  *) fail "unknown check '$check'" ;;
esac
echo "dvd dialogs end to end ($check): passed; screenshots in $shots"
