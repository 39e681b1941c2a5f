# Key helpers for the window tests that play the real game with real key
# events through the X server (xdotool). Sourced, not run:
#   . "$(dirname "$0")/keys.sh"
#   skip_without_x                     # exit 77 (skipped) with no display or no xdotool
#   answered_first_start GAME WORK [SECONDS]  # a fresh WORK whose data folder has the first
#                                      # start's questions answered (a headless run, 8 s)
#   start_game LOG GAME ARGS...        # the game in a window, killed if the script ends
#                                      # first; sets $pid and $window once its screen started
#   find_game_window PID               # sets $window to the game's window
#   wait_for_log FILE TEXT [SECONDS]   # until FILE holds TEXT; false after SECONDS (30)
#   key KEY [PAUSE]                    # one key to the game's window, then PAUSE seconds (0.4)
#   keys PAUSE KEY...                  # several keys, PAUSE seconds after each
#   wait_for_quit PID LOG              # until the game has quit by itself; fails (with LOG's tail) after 10 s
#   quit_from_menu PID LOG             # quits from the menu and waits: fails unless the game ends with 0

skip_without_x() {
  if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null; then
    echo "no X display or no xdotool: skipped"
    exit 77
  fi
}

answered_first_start() {
  rm -rf "$2"
  mkdir -p "$2"
  "$1" --headless --autoplay --seconds "${3:-8}" --data-dir "$2/data" >"$2/boot.log" 2>&1
}

start_game() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  pid=$!
  trap 'kill $pid 2>/dev/null || true' EXIT
  find_game_window "$pid" || return 1
  wait_for_log "$log" "GameScreen started" || true
}

find_game_window() {
  window=""
  for _ in $(seq 1 100); do
    window=$(xdotool search --pid "$1" --name Tambrell 2>/dev/null | head -1 || true)
    [ -n "$window" ] && return 0
    sleep 0.2
  done
  echo "no game window"
  return 1
}

wait_for_log() {
  local tries=$(( ${3:-30} * 5 ))
  for _ in $(seq 1 "$tries"); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.2
  done
  return 1
}

# Other windows may open on the same display meanwhile, and an unfocused
# game stands still: the game's window takes the keyboard focus for every key.
key() {
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  sleep 0.15
  xdotool key --window "$window" "$1"
  sleep "${2:-0.4}"
}

keys() {
  local pause=$1
  shift
  for k in "$@"; do key "$k" "$pause"; done
}

wait_for_quit() {
  for _ in $(seq 1 50); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.2
  done
  echo "the game did not quit: a key step did not work"
  tail -20 "$2"
  return 1
}

# Escape on the menu asks before quitting; its Yes stands left of No.
quit_from_menu() {
  key Escape 1.5
  key Left 0.8
  key Return 0
  wait_for_quit "$1" "$2" || return 1
  trap - EXIT
  wait "$1" || { echo "the game failed with exit code $?"; tail -20 "$2"; return 1; }
}
