#!/usr/bin/env bash
# Runs the real player under Xvfb with a folder standing in for a drive that
# holds a three-track Video CD made with ffmpeg's VCD target:
#  - the Open menu lists the drive, choosing it plays track 1, 'b' track 2;
#  - with auto-start on, putting the disc in starts it within 3 s, and after
#    the user closes it, it does not start again while it stays in;
#    taken out and put back, it starts again.
#   disc_end_to_end.sh <solvanta binary> <screenshot folder>
set -euo pipefail

player=$(realpath "$1")
shots=$2
mkdir -p "$shots"

source "$(dirname "$0")/../../testsupport/xvfb_session.sh"
keep_logs_in=$shots
xvfb_session_start 800x480

closed="shell: closed\$"

# The disc: three tracks of different pictures and tones, made aside and
# moved into the drive at once so that a scan never sees half a disc.
disc=$work/disc
mkdir -p "$disc/MPEGAV"
sources=(testsrc smptebars rgbtestsrc)
for i in 1 2 3; do
  ffmpeg -v error -f lavfi -i "${sources[$((i - 1))]}=size=352x240:rate=30000/1001:duration=20" \
    -f lavfi -i "sine=frequency=$((300 * i)):duration=20:sample_rate=44100" \
    -target ntsc-vcd -y "$disc/MPEGAV/AVSEQ0$i.DAT"
done
drive=$work/drive/VIDEOCD
mkdir -p "$work/drive"
insert() { mv "$disc" "$drive"; }
take_out() { mv "$drive" "$disc"; }
export SOLVANTA_TEST_DRIVE_FOLDERS=$drive
track() { echo "$drive/MPEGAV/AVSEQ0$1.DAT"; }

start_disc_player() {  # auto-start setting, log file
  settings bFirst=1 "AutoStart=$1"
  start_player "$player" "$2"
  sleep 0.5
}

# The main window starts at (160, bottom - 250).
body_x=$((160 + 40))
body_y=$((480 - 250 + 40))

# 1. Auto-start off: the Open menu lists the drive; choosing it plays
# track 1, and 'b' goes on to track 2.
log=$work/menu.log
insert
start_disc_player 0 "$log"
xdotool mousemove "$body_x" "$body_y" click 3
sleep 0.5
import -window root "$shots/open_menu.png"
# The drive item sits after "Open Media Files" and "Open Location".
xdotool key Down Down Down Return
wait_for_line "$log" "opening: $(track 1)" 50 || fail "choosing the drive did not play track 1: $(cat "$log")"
wait_for_line "$log" "ID_SONG_NAME = AVSEQ01.DAT" 100 || fail "track 1 is not shown as playing: $(cat "$log")"
sleep 1
import -window root "$shots/track1.png"
xdotool mousemove "$body_x" "$body_y" click 1
xdotool type b
wait_for_line "$log" "opening: $(track 2)" 50 || fail "'b' did not go to track 2: $(cat "$log")"
wait_for_line "$log" "ID_SONG_NAME = AVSEQ02.DAT" 100 || fail "track 2 is not shown as playing: $(cat "$log")"
sleep 1
import -window root "$shots/track2.png"
# The eject button of the classic skin: with one drive its door toggles at
# once, and the clip playing from that drive is closed first.
[[ $(count_lines "$log" "$closed") -eq 1 ]] || fail "track 1 was not closed once for track 2"
xdotool mousemove 501 303 click 1
wait_for_count "$log" "$closed" 2 30 || fail "ejecting the drive did not close its clip: $(cat "$log")"
stop_player
take_out

# 2. Auto-start on: the disc starts within 3 s of going in, once.
log=$work/auto.log
start_disc_player 1 "$log"
sleep 3.5
[[ $(count_lines "$log" "opening:") -eq 0 ]] || fail "something started with the drive empty"
insert
wait_for_line "$log" "opening: $(track 1)" 35 || fail "the disc did not start within 3 s: $(cat "$log")"
xdotool mousemove "$body_x" "$body_y" click 1
xdotool type ' '
wait_for_count "$log" "$closed" 1 20 || fail "space did not close the disc"
sleep 7
[[ $(count_lines "$log" "opening:") -eq 1 ]] || fail "the closed disc started again: $(cat "$log")"
import -window root "$shots/closed.png"
take_out
sleep 3.5
insert
wait_for_count "$log" "opening: $(track 1)" 2 35 || fail "the disc put back did not start again: $(cat "$log")"
stop_player
echo "disc end-to-end: passed"
