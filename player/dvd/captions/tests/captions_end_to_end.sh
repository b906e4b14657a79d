#!/usr/bin/env bash
# Closed captions in the real player under Xvfb: a small disc authored here
# (a grey title whose pictures carry DVD line 21 caption user data: a pop-on
# caption on row 14) plays; with captions off the caption band is plain
# grey, after "Closed Caption" from the DVD window's context menu it holds
# the caption's black box with white text.
#   captions_end_to_end.sh <solvanta binary> <screenshot folder>
set -euo pipefail
player=${1:?usage: captions_end_to_end.sh SOLVANTA SHOTS}
shots=${2:?usage: captions_end_to_end.sh SOLVANTA SHOTS}
mkdir -p "$shots"
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../../testsupport/xvfb_session.sh
source "$here/../../../testsupport/xvfb_session.sh"
xvfb_session_start 1280x1024
settings bFirst=1
xvfb_session_log_rules "solvanta.dvd.info=true"

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
ff -f lavfi -i "color=c=gray:s=720x576:rate=25:duration=6" -c:v mpeg2video -b:v 1M -g 12 -bf 2 \
  -flags +cgop -sc_threshold 1000000000 -aspect 4:3 -f mpeg2video "$work/plain.m2v"
# One field 1 byte pair (odd parity) per picture, in a caption block before
# the picture's first slice: RCL, ENM, row 14 indented 8, the text, EOC; the
# control codes twice, as encoders send them.
perl - "$work/plain.m2v" "$work/captioned.m2v" <<'EOF'
use strict;
my ($in, $out) = @ARGV;
sub odd { my $b = shift; return unpack("%32b*", pack("C", $b)) % 2 ? $b : $b | 0x80; }
my @pairs = ([0, 0], [0, 0]);
for my $code (0x1420, 0x142E, 0x1454) { push @pairs, [$code >> 8, $code & 0xFF] for 1 .. 2; }
my $text = "CAPTIONS ON SCREEN";
push @pairs, [ord(substr($text, $_, 1)), ord(substr($text, $_ + 1, 1))] for grep { $_ % 2 == 0 } 0 .. length($text) - 1;
push @pairs, [0x14, 0x2F] for 1 .. 2;
local $/;
open(my $f, "<:raw", $in) or die "$in: $!";
my $s = <$f>;
close $f;
my ($o, $picture, $waiting, $last) = ("", -1, 0, 0);
while ($s =~ /\x00\x00\x01([\x00-\xFF])/g) {
  my ($at, $code) = (pos($s) - 4, ord($1));
  if ($code == 0x00) { $picture++; $waiting = 1; next; }
  next unless $waiting && $code >= 0x01 && $code <= 0xAF;
  $waiting = 0;
  $o .= substr($s, $last, $at - $last);
  $last = $at;
  my $p = $pairs[$picture] // [0, 0];
  $o .= "\x00\x00\x01\xB2CC\x01\xF8" . pack("C*", 0x82, 0xFF, odd($p->[0]), odd($p->[1]), 0xFE, 0x80, 0x80);
}
$o .= substr($s, $last);
open(my $g, ">:raw", $out) or die "$out: $!";
print $g $o;
close $g;
EOF
ff -f lavfi -i "anullsrc=channel_layout=stereo:sample_rate=48000" -t 6 -c:a ac3 -b:a 192k "$work/audio.ac3"
ff -i "$work/captioned.m2v" -i "$work/audio.ac3" -c copy -f dvd -muxrate 10080000 -packetsize 2048 "$work/title.mpg"
cat >"$work/disc.xml" <<EOF
<dvdauthor><vmgm/><titleset><titles><video format="pal" aspect="4:3"/>
  <pgc><vob file="$work/title.mpg"/></pgc></titles></titleset></dvdauthor>
EOF
VIDEO_FORMAT=PAL dvdauthor -o "$work/disc" -x "$work/disc.xml" >"$work/author.log" 2>&1 ||
  fail "dvdauthor: $(tail -n 5 "$work/author.log")"

# Black pixels in the caption band (the middle 60 % of the width, 65..90 %
# of the height) of a screenshot of the DVD video window.
band_black() {  # png
  local w h
  read -r w h < <(identify -format "%w %h\n" "$1")
  convert "$1" -crop "$((w * 6 / 10))x$((h * 25 / 100))+$((w * 2 / 10))+$((h * 65 / 100))" +repage \
    -colorspace Gray -threshold 10% -negate -format '%[fx:int(mean*w*h+0.5)]' info:
}

log=$work/player.log
start_player "$player" "$log" "$work/disc/VIDEO_TS/VIDEO_TS.IFO"
dvd=$(wait_for_window 'Video Window$' 10) || fail "no DVD video window: $(tail -n 20 "$log")"
wait_for_line "$log" "TITLE: 1" 50 || fail "title 1 did not start: $(grep status "$log" | tail -n 5)"
# The caption is complete after about a second of pictures.
sleep 2
screenshot "$shots/captions_off.png" "$dvd"
off=$(band_black "$shots/captions_off.png")
(( off < 50 )) || fail "captions off: $off black pixels in the caption band (see $shots/captions_off.png)"

# "Closed Caption" in the context menu: the 13th enabled item while playing
# (Play is greyed).
xdotool mousemove --window "$dvd" 200 200 click 3
sleep 0.5
press $(printf 'Down %.0s' $(seq 13)) Return
for _ in $(seq 20); do
  sleep 0.2
  screenshot "$shots/captions_on.png" "$dvd"
  on=$(band_black "$shots/captions_on.png")
  (( on > 2000 )) && break
done
(( on > 2000 )) || fail "captions on: only $on black pixels in the caption band (see $shots/captions_on.png)"
echo "caption band: $off black pixels with captions off, $on with captions on"
stop_player
