#!/usr/bin/env bash
# The options panel with the keyboard alone, in a real window, through the X
# server (xdotool): Options from the menu, the music slider down three steps
# with the arrows, the language switched, confirm rebound from Return to
# Space on the controls page, back to the menu with Escape and quit (with
# Space: Return confirms nothing any more). The device record the next start
# reads must hold the new volume, language and binding, although the panel
# was left only by the keys; and the next start must take Space as confirm:
# it is quit with Space alone.
#   options_flow.sh GAME_BINARY SAVE_TOOL WORK_DIR
set -euo pipefail
game=$1
save=$2
work=$3
if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null; then
  echo "no X display or no xdotool: skipped"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"
# A data folder whose first-start questions are answered: a short headless run.
"$game" --headless --autoplay --seconds 8 --data-dir "$work/data" >"$work/boot.log" 2>&1

start_game() {
  "$game" --data-dir "$work/data" --seconds 90 >"$work/$1" 2>&1 &
  pid=$!
  trap 'kill $pid 2>/dev/null || true' EXIT
  window=""
  for _ in $(seq 1 100); do
    window=$(xdotool search --pid "$pid" --name Tambrell 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || { echo "no game window"; exit 1; }
  for _ in $(seq 1 150); do
    grep -q "GameScreen started" "$work/$1" && break
    sleep 0.2
  done
  sleep 2.5
}

wait_quit() {
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "the game did not quit: a key step did not work ($1)"
    tail -20 "$work/$2"
    exit 1
  fi
  trap - EXIT
  wait "$pid" || { echo "the game failed"; tail -20 "$work/$2"; exit 1; }
}

key() { xdotool key --window "$window" "$1"; sleep "$2"; }

start_game game.log
key Down 0.4     # the menu's row: Inventory
key Right 0.4    # Options
key Return 1.0   # the panel, its focus on the music slider
key Left 0.3     # three steps down: 1.0 -> 0.7
key Left 0.3
key Left 0.3
key Down 0.3     # the effects slider
key Down 0.3     # the language (the sign-in button is hidden once signed in)
key Return 1.0   # Indonesian
key Down 0.3     # fullscreen
key Down 0.3     # controls
key Return 1.0   # the controls page, its focus on confirm's row
key Return 0.5   # capture
key space 0.5    # confirm is now Space
key Escape 1.0   # back to the main page
key Escape 1.0   # back to the menu
key Escape 1.0   # the quit question
key Left 0.4
key Return 0.6   # bound away: nothing
key space 0
wait_quit "first start" game.log

# The next start: Space is confirm from the first frame of the menu on.
start_game game2.log
key Escape 1.0   # the quit question
key Left 0.4
key space 0
wait_quit "the rebound confirm after a restart" game2.log

device=$("$save" show Device --data-dir "$work/data" 2>"$work/save.log")
echo "$device" >"$work/device.json"
grep -q '"BGM": 0.7' <<<"$device" || { echo "the music volume was not kept:"; echo "$device"; exit 1; }
grep -q '"Language": 20' <<<"$device" || { echo "the language was not kept:"; echo "$device"; exit 1; }
grep -q '"ConfirmKey": "Space"' <<<"$device" || { echo "the binding was not kept:"; echo "$device"; exit 1; }
echo "options flow: the volume, the language and a binding were set with the keys and kept; the binding worked after a restart"
