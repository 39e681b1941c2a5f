#!/usr/bin/env bash
# The slot machine with the keyboard alone, in a real window, through the X
# server (xdotool): a player with 5 000 dollars opens the gacha from the
# menu, spins ten times with Return and closes each prize with Return, goes
# back with Escape and quits. Each spin costs 500 dollars and each prize the
# game names in its log either becomes owned or pays its compensation: the
# stored record must hold exactly those dollars and items, the game's report
# the same count, and so must a second start.
#   gacha_flow.sh GAME_BINARY SAVE_TOOL WORK_DIR
set -euo pipefail
game=$1
save=$2
work=$3
. "$(dirname "$0")/keys.sh"
skip_without_x
command -v python3 >/dev/null || { echo "no python3: skipped"; exit 77; }
SPINS=10
PRICE=500

# A data folder whose first-start questions are answered, then the player
# given 5 000 dollars through the save tool.
answered_first_start "$game" "$work"
"$save" show User --data-dir "$work/data" >"$work/user-before.json"
python3 - "$work/user-before.json" <<'PY'
import json, sys
path = sys.argv[1]
user = json.load(open(path))
user["UserTotalDollar"] = 5000
json.dump(user, open(path, "w"), indent=1)
PY
"$save" put User --data-dir "$work/data" <"$work/user-before.json" >"$work/put.log" 2>&1

# Debug lines: a player's run stops writing anything below a warning once
# signed in, and the prizes are read from the log.
start_game "$work/game.log" "$game" --data-dir "$work/data" --report "$work/report.json" --seconds 280 \
  --log-level debug
sleep 2.5

# Until the log names `1` prizes (the reel stops, the prize waits two
# seconds, then its popup reveals it).
wait_for_prizes() {
  for _ in $(seq 1 200); do
    [ "$(grep -c "gacha: prize" "$work/game.log")" -ge "$1" ] && return 0
    sleep 0.2
  done
  echo "spin $1: no prize"
  tail -20 "$work/game.log"
  return 1
}

key Down 0.4     # the menu's row: Inventory
key Left 0.4     # Gacha
key Return 1.5   # the panel, its focus on the spin button
for spin in $(seq 1 "$SPINS"); do
  key Return 0.2 # spin
  wait_for_prizes "$spin"
  sleep 1.4      # the reveal plays
  key Return 1.2 # its Ok: the machine idles again, the focus back on the spin button
done
key Escape 1.0   # idle: back to the menu
quit_from_menu "$pid" "$work/game.log"
spins=$(grep -c "gacha: prize" "$work/game.log")
[ "$spins" -eq "$SPINS" ] || { echo "$spins prizes for $SPINS spins"; exit 1; }

"$save" show User --data-dir "$work/data" >"$work/user-after.json"
# A second start reads what the first one stored.
"$game" --headless --seconds 12 --data-dir "$work/data" --report "$work/report-again.json" >"$work/again.log" 2>&1
python3 - "$work" "$SPINS" "$PRICE" <<'PY'
import json, re, sys
work, spins, price = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
before = json.load(open(f"{work}/user-before.json"))
after = json.load(open(f"{work}/user-after.json"))
report = json.load(open(f"{work}/report.json"))
again = json.load(open(f"{work}/report-again.json"))
prizes = re.findall(r"gacha: prize (\w+) \((\w+)\), (new|already owned: (\d+) dollars back)", open(f"{work}/game.log").read())
owned = lambda user: {k for k, v in user["ItemDictionary"].items() if v["IsPurchased"]}
failures = []
paid_back = sum(int(p[3]) for p in prizes if p[3])
new = [p[0] for p in prizes if p[2] == "new"]
expected = before["UserTotalDollar"] - spins * price + paid_back
if after["UserTotalDollar"] != expected:
    failures.append(f"dollars {after['UserTotalDollar']}, expected 5000 - {spins} x {price} + {paid_back} = {expected}")
if len(set(new)) != len(new):
    failures.append(f"an item came as new twice: {new}")
if owned(after) != owned(before) | set(new):
    failures.append(f"owned {sorted(owned(after))}, expected {sorted(owned(before) | set(new))}")
for p in prizes:
    if p[2] != "new" and p[0] not in owned(after):
        failures.append(f"{p[0]} paid back but not owned")
if not new:
    failures.append("ten spins brought no new item")
for name, r in (("report", report), ("second start's report", again)):
    if r["itemsOwned"] != len(owned(after)):
        failures.append(f"the {name} says {r['itemsOwned']} items owned, the record {len(owned(after))}")
if report["itemsUsed"] != again["itemsUsed"]:
    failures.append(f"items used: {report['itemsUsed']} then {again['itemsUsed']}")
if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"gacha flow: {spins} spins by keyboard, {len(new)} new items, {paid_back} dollars paid back, "
      f"{after['UserTotalDollar']} dollars and {len(owned(after))} items stored and read again")
PY
