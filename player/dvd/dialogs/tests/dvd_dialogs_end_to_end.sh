#!/usr/bin/env bash
# The DVD bookmark and the video window's dialogs in the real player under
# Xvfb on the authored menus disc (make-test-dvds), read back from the main
# window's status lines in the log and from screenshots:
#  - bookmark: title 1 chapter 2 is played to 3 s and saved with 'g'; the
#    player is closed and started again on the disc; 'h' in the root menu
#    returns to title 1 chapter 2 at 00:00:02..04. A damaged bookmark file is
#    refused: the menu stays.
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
bookmark=$HOME/.local/share/Kestrelvan/Solvanta/DVDBookMark.bmk

title_chapter() { echo "status ID_SONG_NAME = .*TITLE: $1 *CHAPTER: $2\$"; }
open_disc() {  # log
  start_player "$player" "$1" "$discs/menus/VIDEO_TS/VIDEO_TS.IFO"
  wait_for_line "$1" "opening: $discs/menus/VIDEO_TS/VIDEO_TS.IFO" 50 || fail "the disc was not opened: $(tail "$1")"
  dvd=$(wait_for_window 'Video Window$' 10)
  main=$(wait_for_window '^Solvanta$' 10)
}
# The root menu is shown (no title yet); a second more for its still.
wait_for_menu() {  # log
  wait_for_line "$1" "$(title_chapter 0 0)" 50 || fail "the root menu did not come: $(grep status "$1" | tail -n 3)"
  sleep 1
}

check_bookmark() {
  local log=$work/save.log
  open_disc "$log"
  wait_for_menu "$log"
  # Button 2 of the root menu starts title 1 at chapter 2 (at 2 s).
  xdotool windowfocus "$dvd"
  press Down Return
  wait_for_line "$log" "$(title_chapter 1 2)" 50 || fail "button 2 did not start title 1 chapter 2"
  wait_for_line "$log" "status ID_PLAYBACK_TIME = TIME: 00:00:03" 50 || fail "title 1 did not reach 3 s"
  xdotool windowfocus "$main"
  type_text g
  local _
  for _ in $(seq 30); do [[ -s $bookmark ]] && break; sleep 0.1; done
  [[ -s $bookmark ]] || fail "'g' saved no bookmark at $bookmark"
  stop_player

  log=$work/restore.log
  open_disc "$log"
  wait_for_menu "$log"
  screenshot "$shots/before_restore.png" "$dvd"
  xdotool windowfocus "$main"
  type_text h
  wait_for_line "$log" "$(title_chapter 1 2)" 50 ||
    fail "'h' did not return to title 1 chapter 2: $(grep status "$log" | tail -n 5)"
  wait_for_line "$log" "status ID_PLAYBACK_TIME = TIME: 00:00:0[234]" 30 ||
    fail "the restored time is not near 3 s: $(grep TIME "$log" | tail -n 3)"
  grep "status ID_PLAYBACK_TIME" "$log" | tail -n 1
  screenshot "$shots/restored.png" "$dvd"
  stop_player

  # One flipped byte: refused, the menu stays.
  printf '\x55' | dd of="$bookmark" bs=1 seek=33 conv=notrunc status=none
  log=$work/damaged.log
  open_disc "$log"
  wait_for_menu "$log"
  xdotool windowfocus "$main"
  type_text h
  sleep 2
  grep -q "$(title_chapter 1 2)" "$log" && fail "a damaged bookmark was restored"
  screenshot "$shots/damaged_refused.png" "$dvd"
  stop_player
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
  bookmark) check_bookmark ;;
  karaoke) check_karaoke ;;
  *) fail "unknown check '$check'" ;;
esac
echo "dvd dialogs end to end ($check): passed; screenshots in $shots"
