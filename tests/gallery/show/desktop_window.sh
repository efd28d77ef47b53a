#!/bin/bash
# The gallery by hand in a real window: the game under Xvfb, driven with xdotool (mouse clicks, the
# wheel, keys) through home, the works, a favourite and the options, captured with import. It also
# checks that the carousel turns by itself while nobody touches the window (the loop sleeps then)
# and how little CPU the idle window takes.
#   tests/gallery/show/desktop_window.sh [OUT]      (default /tmp/quorvel-desktop)
set -eu
show=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$show/../../.." && pwd)
out=${1:-/tmp/quorvel-desktop}
display=${DISPLAY_NUMBER:-77}
port=${PORT:-8767}
rm -rf "$out"
mkdir -p "$out"
Xvfb ":$display" -screen 0 1366x768x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb=$!
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$repo/build/site" >"$out/http.log" 2>&1 &
server=$!
game=
cleanup() {
    [ -n "$game" ] && kill "$game" 2>/dev/null
    kill "$server" "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT INT TERM
export DISPLAY=":$display"
sleep 1
QUORVEL_CONFIG_URL="http://127.0.0.1:$port/i" QUORVEL_LEVEL_URL="http://127.0.0.1:$port/pdf/" \
    QUORVEL_OPENED="$out/opened.txt" PATH="$show/opener:$PATH" \
    "$repo/build/quorvel" --data-dir "$out/data" >"$out/game.log" 2>&1 &
game=$!
win=$(xdotool search --sync --name Quorvel | head -1)
sleep 4
eval "$(xdotool getwindowgeometry --shell "$win")"
echo "window $WIDTH x $HEIGHT at $X,$Y" | tee "$out/window.txt"

# Design units (1080 wide, origin top-left) to screen pixels.
at() { echo $((X + $1 * WIDTH / 1080)) $((Y + $2 * HEIGHT / 1920)); }
click() { xdotool mousemove $(at "$1" "$2") click 1; sleep "${3:-1}"; }
shot() { import -window root "$out/$1.png"; }
cpu() { awk '{print $14 + $15}' "/proc/$game/stat"; }

shot d01_first_notices
click 902 698            # the welcome's close button
click 540 1808           # the privacy notice's OK
shot d02_home
# Idle: no input for 11 s. The carousel must turn twice; the loop should sleep in between.
before=$(cpu)
sleep 5.5
shot d03_idle_5s
sleep 5.5
shot d04_idle_11s
after=$(cpu)
echo "idle CPU over 11 s: $(( (after - before) * 1000 / $(getconf CLK_TCK) )) ms" | tee "$out/idle_cpu.txt"
xdotool mousemove $(at 540 1300)
for _ in 1 2 3 4 5 6; do xdotool click 5; sleep 0.15; done
sleep 1
shot d05_wheel_down
click 540 1832 1.5       # library tab
shot d06_library
click 300 570            # the first picture's heart (three cells a row in this window)
shot d07_library_favourite
click 900 1832 1.5       # works tab
click 872 232            # favourites tab
shot d08_works_favourites
click 992 112            # options
shot d09_options
click 868 386            # sound off
shot d10_sound_off
xdotool key Escape
sleep 1
shot d11_escape_closed_options
