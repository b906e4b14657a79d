# Shared by the scripts that run the real player under Xvfb. Source it, then
# call xvfb_session_start. It gives:
#   $work            a scratch folder, removed on exit (logs named *.log are
#                    copied to $keep_logs_in first when that is set)
#   pids+=(PID)      processes to end on exit (Xvfb is the first)
#   a user of our own: HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR (0700) under
#   $work, so no other player running on the machine takes our launches
#   (single instance) and no real settings are read or written
#   QT_LOGGING_RULES with the shell's info log on (add rules with
#   xvfb_session_log_rules), the xcb platform, no session bus
# and the helpers below.
# shellcheck shell=bash

# fail MESSAGE: ends the script; the last lines of $fail_log follow the
# message when that is set.
fail() {
  echo "FAIL: $*" >&2
  if [[ -n ${fail_log:-} && -f $fail_log ]]; then grep -v "^ALSA\|^AL lib" "$fail_log" | tail -n 30 >&2; fi
  exit 1
}

xvfb_session_cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [[ -n ${keep_logs_in:-} ]]; then
    mkdir -p "$keep_logs_in"
    cp "$work"/*.log "$keep_logs_in/" 2>/dev/null || true
  fi
  rm -rf "$work"
}

# xvfb_session_start [WIDTHxHEIGHT]: the private user and an X server of our
# own (default 1280x1024) as DISPLAY.
xvfb_session_start() {
  local screen=${1:-1280x1024}
  work=$(mktemp -d)
  pids=()
  trap xvfb_session_cleanup EXIT
  export HOME=$work/home
  export XDG_CONFIG_HOME=$work/config
  export XDG_RUNTIME_DIR=$work/run
  mkdir -p "$HOME" "$XDG_CONFIG_HOME/Kestrelvan" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  export QT_LOGGING_RULES="solvanta.shell.info=true"
  export QT_QPA_PLATFORM=xcb
  unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER WAYLAND_DISPLAY

  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  local _
  for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
  [[ -s $work/display ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=:$(head -n1 "$work/display")
}

# xvfb_session_log_rules RULE...: more Qt logging rules (e.g. solvanta.dvd.debug=true).
xvfb_session_log_rules() {
  local rule
  for rule in "$@"; do QT_LOGGING_RULES+=";$rule"; done
}

# settings KEY=VALUE...: the player's settings file, group Setup, replaced.
settings() {
  local line
  {
    echo "[Setup]"
    for line in "$@"; do echo "$line"; done
  } >"$XDG_CONFIG_HOME/Kestrelvan/Solvanta.conf"
}

# Waiting on log lines; times in tenths of a second; patterns are grep's.
wait_for_line() {  # file pattern tenths
  local _
  for _ in $(seq "$3"); do grep -q -- "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
count_lines() { grep -c -- "$2" "$1" 2>/dev/null || true; }  # file pattern
wait_for_count() {  # file pattern count tenths
  local _
  for _ in $(seq "$4"); do [[ $(count_lines "$1" "$2") -ge $3 ]] && return 0; sleep 0.1; done
  return 1
}

# start_player PROGRAM LOG [ARG...]: starts the player, sets player_pid and
# waits until it listens as the first instance.
start_player() {
  local program=$1 log=$2
  shift 2
  "$program" "$@" >"$log" 2>&1 &
  player_pid=$!
  pids+=("$player_pid")
  wait_for_line "$log" "first instance listening" 100 || fail "the player did not start: $(tail -n 30 "$log")"
}
stop_player() {  # [pid], default player_pid
  local pid=${1:-$player_pid}
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# wait_for_window NAME-REGEX [SECONDS]: prints the id of the first visible
# window whose name matches.
wait_for_window() {
  local _ id
  for _ in $(seq $((${2:-10} * 10))); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
    [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  fail "no window named '$1' appeared"
}
# window_geometry ID: sets X, Y, WIDTH, HEIGHT (the window's place on screen).
window_geometry() { eval "$(xdotool getwindowgeometry --shell "$1")"; }

# Screenshots and pixels.
screenshot() {  # png [window id]; the whole screen without one
  import -window "${2:-root}" "$1"
}
pixel() {  # png x y: "r,g,b" in 0..255
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)],%[fx:int(255*p{$2,$3}.g+0.5)],%[fx:int(255*p{$2,$3}.b+0.5)]" info:
}
# count_colour PNG R,G,B FUZZ%: how many pixels are within FUZZ of the colour.
count_colour() {
  convert "$1" -fuzz "$3" -fill black +opaque "rgb($2)" -fill white -opaque "rgb($2)" \
    -colorspace Gray -format '%[fx:int(mean*w*h+0.5)]' info:
}

# Input, at screen coordinates or to the focused window.
click() { xdotool mousemove "$1" "$2" click "${3:-1}"; }  # x y [button]
move_mouse() { xdotool mousemove "$1" "$2"; }
press() { xdotool key --delay 50 "$@"; }  # keysyms: Down Return ctrl+o ...
type_text() { xdotool type --delay 50 "$1"; }
