#!/usr/bin/env bash
# The options panel with the keyboard alone, in a real window, through the X
# server (xdotool): Options from the menu, the music slider down three steps
# with the arrows, the language switched, back to the menu with Escape and
# quit. The device record the next start reads must hold the new volume and
# language, although the panel was left only by the keys.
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
key Escape 1.0   # back to the menu
quit_from_menu "$pid" "$work/game.log"

device=$("$save" show Device --data-dir "$work/data" 2>"$work/save.log")
echo "$device" >"$work/device.json"
grep -q '"BGM": 0.7' <<<"$device" || { echo "the music volume was not kept:"; echo "$device"; exit 1; }
grep -q '"Language": 20' <<<"$device" || { echo "the language was not kept:"; echo "$device"; exit 1; }
echo "options flow: the volume and the language were set with the keys and kept"
