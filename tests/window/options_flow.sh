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
. "$(dirname "$0")/keys.sh"
skip_without_x
answered_first_start "$game" "$work"
start_game "$work/game.log" "$game" --data-dir "$work/data" --seconds 90
sleep 2.5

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

# Quits with the rebound confirm: Escape asks, Yes stands left of No.
quit_with_space() {
  key Escape 1.5
  key Left 0.8
  key Return 0.6   # bound away: nothing
  key space 0
  wait_for_quit "$pid" "$1" || exit 1
  trap - EXIT
  wait "$pid" || { echo "the game failed with exit code $?"; tail -20 "$1"; exit 1; }
}
quit_with_space "$work/game.log"

# The next start: Space is confirm from the first frame of the menu on.
start_game "$work/game2.log" "$game" --data-dir "$work/data" --seconds 90
sleep 2.5
quit_with_space "$work/game2.log"

device=$("$save" show Device --data-dir "$work/data" 2>"$work/save.log")
echo "$device" >"$work/device.json"
grep -q '"BGM": 0.7' <<<"$device" || { echo "the music volume was not kept:"; echo "$device"; exit 1; }
grep -q '"Language": 20' <<<"$device" || { echo "the language was not kept:"; echo "$device"; exit 1; }
grep -q '"ConfirmKey": "Space"' <<<"$device" || { echo "the binding was not kept:"; echo "$device"; exit 1; }
echo "options flow: the volume, the language and a binding were set with the keys and kept; the binding worked after a restart"
