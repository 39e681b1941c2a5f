#!/usr/bin/env bash
# Plays the game's screens with the keyboard alone, in a real window, through
# the X server (xdotool): the first start's tutorial cards are stepped with
# the right arrow and closed with Return; from the main menu Return plays, Escape pauses, the
# pause menu's Main Menu and the question's Yes leave the stage, Escape on the
# menu asks before quitting and Yes quits. Every step has to work for the game
# to end by itself with exit code 0, the player last seen on the menu.
#   keyboard_flow.sh GAME_BINARY WORK_DIR
set -euo pipefail
game=$1
work=$2
. "$(dirname "$0")/keys.sh"
skip_without_x
# A data folder whose first-start questions are answered (the bot also swipes
# through the tutorial cards), then the tutorial marked as not done again, so
# the window shows the cards first.
answered_first_start "$game" "$work" 12
save="$(dirname "$game")/tambrell-save"
"$save" show User --data-dir "$work/data" >"$work/user.json"
sed -i 's/"TutorialStatus": 1/"TutorialStatus": 0/' "$work/user.json"
grep -q '"TutorialStatus": 0' "$work/user.json" || { echo "no tutorial status in the record"; exit 1; }
"$save" put User --data-dir "$work/data" <"$work/user.json" >"$work/put.log" 2>&1

# Once the screen has signed in and shows its menu.
start_game "$work/game.log" "$game" --data-dir "$work/data" --report "$work/report.json" --seconds 90
sleep 6

# Generous pauses: the camera's swing takes 0.7 s and a popup opens in
# 0.2 s, but a loaded machine draws slowly.

# The tutorial cards: right to the last one (two presses more than needed,
# in case the first came before the cards were up; past the last card they
# do nothing).
keys 0.6 Right Right Right Right Right Right
sleep 0.4
key Return 2     # its close control: the menu, the focus on Play
key Return 3     # Play: the camera swings to the table
key Escape 2     # the pause menu
key Down 1       # its Main Menu button
key Return 2     # the question over it
key Left 1       # its Yes (the question's buttons are reversed)
key Return 3     # back on the menu
quit_from_menu "$pid" "$work/game.log"
grep -q '"screen": "menu"' "$work/report.json" || { echo "not on the menu at the end:"; cat "$work/report.json"; exit 1; }
"$save" show User --data-dir "$work/data" | grep -q '"TutorialStatus": 1' || { echo "the tutorial cards were not closed"; exit 1; }
echo "keyboard flow: stepped through the tutorial cards, played, paused, left the stage and quit"
