#!/usr/bin/env bash
# Plays the authored discs (make-test-dvds) in the real player under Xvfb and
# looks at the DVD video window's screenshots and the main window's status
# lines in the log:
#  - menus/: the first-play chain reaches the root menu with button 1
#    highlighted (yellow frame); Down, Down, Up move the highlight along the
#    links, Enter on button 2 starts title 1 at chapter 2 with subtitle
#    stream 1's bar low on the picture; 'z' and 'b' go to the previous and
#    next chapter; the mouse selects the button under it and
#    a click activates it at half, original and double size and full screen;
#  - plain/ (no first-play chain, no menus): title 1 plays to its end.
#   dvd_end_to_end.sh <solvanta binary> <test-dvds folder> <screenshot folder> CHECK
# CHECK is one of: keys, mouse-half, mouse-original, mouse-double, mouse-full, plain.
set -euo pipefail

player=$(realpath "$1")
discs=$(realpath "$2")
shots=$3
check=$4
mkdir -p "$shots"

source "$(dirname "$0")/../../testsupport/xvfb_session.sh"
keep_logs_in=$shots
# Room for the double-size window (1440x1152 and its frame) beside nothing else.
xvfb_session_start 1600x1200
xvfb_session_log_rules solvanta.dvd.info=true
settings bFirst=1

# The menu's buttons in picture pixels (720x576): x0 y0 x1 y1.
buttons=("200 100 520 180" "200 250 520 330" "200 400 520 480")
yellow=255,255,0

# Where the 720x576 picture sits in the DVD video window: drawn at 4:3,
# centred, black bars beside or above it. Sets PX PY PW PH (window pixels).
picture_in_window() {  # window id
  window_geometry "$1"
  read -r PX PY PW PH < <(awk -v w="$WIDTH" -v h="$HEIGHT" 'BEGIN {
    if (w * 3 > h * 4) { pw = int(h * 4 / 3); ph = h } else { pw = w; ph = int(w * 3 / 4) }
    printf "%d %d %d %d\n", int((w - pw) / 2), int((h - ph) / 2), pw, ph }')
}
# to_window PX PY: a picture point in window pixels.
to_window() {
  awk -v x="$1" -v y="$2" -v px="$PX" -v py="$PY" -v pw="$PW" -v ph="$PH" \
    'BEGIN { printf "%d %d\n", px + x * pw / 720, py + y * ph / 576 }'
}

# The buttons whose frame shows in the highlight colour, as "1", "2 3" or
# "" for none, from a screenshot of the DVD video window.
lit_buttons() {  # png
  local b lit=() x0 y0 x1 y1 wx0 wy0 wx1 wy1 n
  for b in 1 2 3; do
    read -r x0 y0 x1 y1 <<<"${buttons[$((b - 1))]}"
    read -r wx0 wy0 < <(to_window "$x0" "$y0")
    read -r wx1 wy1 < <(to_window "$x1" "$y1")
    convert "$1" -crop "$((wx1 - wx0))x$((wy1 - wy0))+$wx0+$wy0" +repage "$work/button.png"
    n=$(count_colour "$work/button.png" "$yellow" 25%)
    # A whole frame is about 9 % of its box; a third of that is plenty.
    (( n * 100 > (wx1 - wx0) * (wy1 - wy0) * 3 )) && lit+=("$b")
  done
  echo "${lit[*]}"
}
# white_share PNG Y0: how much of the subtitle bar place (picture x 120..600,
# y Y0..Y0+40) is white, in percent.
white_share() {
  local wx0 wy0 wx1 wy1 n
  read -r wx0 wy0 < <(to_window 120 "$2")
  read -r wx1 wy1 < <(to_window 600 $(($2 + 40)))
  convert "$1" -crop "$((wx1 - wx0))x$((wy1 - wy0))+$wx0+$wy0" +repage "$work/bar.png"
  n=$(count_colour "$work/bar.png" 255,255,255 20%)
  echo $((n * 100 / ((wx1 - wx0) * (wy1 - wy0))))
}
# expect_lit WINDOW NAME BUTTON: waits up to 3 s until only BUTTON is lit;
# keeps the screenshot as NAME.png.
expect_lit() {
  local shot=$shots/$2.png got="" _
  for _ in $(seq 15); do
    picture_in_window "$1"
    screenshot "$shot" "$1"
    got=$(lit_buttons "$shot")
    [[ $got == "$3" ]] && return 0
    sleep 0.2
  done
  fail "$2: lit buttons '$got', expected '$3' (see $shot)"
}
# The status line holding title and chapter, as the main window logs it.
title_chapter() { echo "status ID_SONG_NAME = .*TITLE: $1 *CHAPTER: $2\$"; }

open_disc() {  # disc log
  start_player "$player" "$2" "$discs/$1/VIDEO_TS/VIDEO_TS.IFO"
  wait_for_line "$2" "opening: $discs/$1/VIDEO_TS/VIDEO_TS.IFO" 50 || fail "$1 was not opened: $(tail "$2")"
}

# The menus disc from its first-play chain: keys, subtitles, chapter keys.
check_keys() {
  local log=$work/keys.log dvd main step key want low high _
  open_disc menus "$log"
  dvd=$(wait_for_window 'Video Window$' 10)
  main=$(wait_for_window '^Solvanta$' 10)
  expect_lit "$dvd" menu_default 1

  # Keys go to the focused DVD video window; no window manager runs here.
  xdotool windowfocus "$dvd"
  for step in "Down 2" "Down 3" "Up 2"; do
    read -r key want <<<"$step"
    press "$key"
    expect_lit "$dvd" "menu_key_${key}_$want" "$want"
  done
  press Return
  wait_for_line "$log" "$(title_chapter 1 2)" 50 ||
    fail "Enter on button 2 did not start title 1 chapter 2: $(grep status "$log" | tail -n 5)"

  # Chapter keys, through the main window as a user types them there (a
  # click on its body gives it the keyboard); back first, as the 6 s title
  # ends soon after its last chapter begins.
  window_geometry "$main"
  click $((X + 40)) $((Y + 40))
  type_text z
  wait_for_line "$log" "$(title_chapter 1 1)" 50 || fail "'z' did not go back to chapter 1: $(grep CHAPTER "$log" | tail -n 3)"
  # The player turns subtitle stream 1 on at the start: from the title's
  # start (where its one unit begins) its bar shows low on the picture, the
  # bar of stream 2 (high) does not.
  for _ in $(seq 15); do
    picture_in_window "$dvd"
    screenshot "$shots/title_subtitle_1.png" "$dvd"
    low=$(white_share "$shots/title_subtitle_1.png" 470)
    high=$(white_share "$shots/title_subtitle_1.png" 60)
    (( low > 50 && high < 10 )) && break
    sleep 0.2
  done
  (( low > 50 && high < 10 )) ||
    fail "subtitle stream 1: ${low}% white low, ${high}% high (see $shots/title_subtitle_1.png)"
  type_text b
  wait_for_count "$log" "$(title_chapter 1 2)" 2 50 ||
    fail "'b' did not go on to chapter 2: $(grep CHAPTER "$log" | tail -n 3)"

  stop_player
  # From the menu into the title the picture format changes while the window
  # holds the menu's picture: the video sink must take the new format.
  if grep -q 'GStreamer-CRITICAL' "$log"; then
    fail "GStreamer warned: $(grep 'GStreamer-CRITICAL' "$log" | head -n 2)"
  fi
}

# The mouse at one window size: hovering over button 3, then button 2, moves
# the highlight; a click on button 3 starts title 2.
check_mouse() {  # half|original|double|full
  local size=$1 log=$work/mouse.log dvd main b x0 y0 x1 y1 wx wy
  open_disc menus "$log"
  dvd=$(wait_for_window 'Video Window$' 10)
  main=$(wait_for_window '^Solvanta$' 10)
  expect_lit "$dvd" "mouse_${size}_default" 1
  window_geometry "$main"
  click $((X + 40)) $((Y + 40))
  case $size in
    half) xdotool windowsize --sync "$dvd" 360 288 ;;
    original) type_text n ;;
    double) xdotool windowsize --sync "$dvd" 1440 1152 ;;
    full) type_text m ;;
  esac
  sleep 0.5
  picture_in_window "$dvd"
  local want
  case $size in
    half) want=360x288 ;;
    original) want=720x576 ;;
    double) want=1440x1152 ;;
    full) want=1600x1200 ;;
  esac
  [[ ${WIDTH}x$HEIGHT == "$want" ]] || fail "$size: the window is ${WIDTH}x$HEIGHT, not $want"
  for b in 3 2; do
    read -r x0 y0 x1 y1 <<<"${buttons[$((b - 1))]}"
    read -r wx wy < <(to_window $(((x0 + x1) / 2)) $(((y0 + y1) / 2)))
    move_mouse $((X + wx)) $((Y + wy))
    expect_lit "$dvd" "mouse_${size}_hover_$b" "$b"
  done
  read -r x0 y0 x1 y1 <<<"${buttons[2]}"
  read -r wx wy < <(to_window $(((x0 + x1) / 2)) $(((y0 + y1) / 2)))
  click $((X + wx)) $((Y + wy))
  wait_for_line "$log" "$(title_chapter 2 1)" 50 ||
    fail "$size: a click on button 3 did not start title 2: $(grep CHAPTER "$log" | tail -n 3)"
  stop_player
}

# A disc without a first-play chain and without menus plays title 1 from its
# first chapter through its last (2 chapters, 2 s) to the end.
check_plain() {
  local log=$work/plain.log
  open_disc plain "$log"
  wait_for_line "$log" "$(title_chapter 1 1)" 50 || fail "plain: title 1 did not start: $(grep status "$log" | tail -n 5)"
  wait_for_line "$log" "$(title_chapter 1 2)" 50 || fail "plain: chapter 2 never came: $(grep status "$log" | tail -n 5)"
  # The end: the stop domain comes after the last chapter began.
  local _
  for _ in $(seq 50); do
    sed -n "/$(title_chapter 1 2)/,\$p" "$log" | grep -q "solvanta.dvd: event 0x101 5$" && break
    sleep 0.1
  done
  sed -n "/$(title_chapter 1 2)/,\$p" "$log" | grep -q "solvanta.dvd: event 0x101 5$" ||
    fail "plain: the title did not play to its end: $(grep 'TIME\|event' "$log" | tail -n 5)"
  stop_player
}

case $check in
  keys) check_keys ;;
  mouse-*) check_mouse "${check#mouse-}" ;;
  plain) check_plain ;;
  *) fail "unknown check '$check'" ;;
esac
echo "dvd end to end ($check): passed; screenshots in $shots"
