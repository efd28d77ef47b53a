#!/usr/bin/env bash
# The game's window under a real window manager (openbox on Xvfb), driven by xdotool and read back
# from the X server: F11 to full screen and back (_NET_WM_STATE and the window's geometry), the
# full-screen state kept over a restart, the client area's place over five restarts, the maximised
# state kept over a restart, the hand cursor over a button and the grab cursor while a
# right or middle drag pans the picture (the cursor image read through XFIXES by xprobe).
#   tests/desktop/run.sh QUORVEL_BINARY XPROBE_BINARY [SHOT_DIR]
# Exits 77 (skipped) when Xvfb is missing; screenshots of the screen go to SHOT_DIR.
set -uo pipefail
bin=${1:?usage: run.sh QUORVEL XPROBE [SHOT_DIR]}
xprobe=${2:?usage: run.sh QUORVEL XPROBE [SHOT_DIR]}
shots=${3:-$(dirname "$bin")/desktop-shots}
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIPPED: Xvfb is missing (Debian: apt-get install xvfb), so there is no X server for the desktop checks"
  exit 77
fi
for tool in openbox xdotool xprop xwininfo import; do
  command -v "$tool" >/dev/null 2>&1 || { echo "[desktop] $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done
mkdir -p "$shots"
tmp=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() { echo "[desktop] FAIL: $*" >&2; failures=$((failures + 1)); }
ok() { echo "[desktop] ok: $*"; }
# until SECONDS COMMAND...: polls the command every tenth of a second.
until_true() {
  local end=$((SECONDS + $1)); shift
  while ! "$@" >/dev/null 2>&1; do ((SECONDS < end)) || return 1; sleep 0.1; done
}

# A display nobody uses.
for n in $(seq 91 140); do
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || { display=:$n; break; }
done
[[ -n ${display:-} ]] || { echo "[desktop] no free X display number" >&2; exit 1; }
export DISPLAY=$display
Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
until_true 10 xwininfo -root || { cat "$tmp/xvfb.log"; exit 1; }
openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
pids+=($!)
until_true 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || { echo "[desktop] openbox did not start" >&2; cat "$tmp/openbox.log"; exit 1; }
"$xprobe" refs "$tmp/cursors.bin" || { echo "[desktop] xprobe could not read cursor images" >&2; exit 1; }

data="$tmp/data"
game=0
wid=""
start_game() {
  : >"$tmp/game.log"
  QUORVEL_NETWORK=offline SDL_AUDIODRIVER=dummy "$bin" --data-dir "$data" --level v01868 >>"$tmp/game.log" 2>&1 &
  game=$!
  pids+=("$game")
  wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$game" 2>/dev/null | head -1)
  [[ -n $wid ]] || { cat "$tmp/game.log"; echo "[desktop] the game showed no window" >&2; exit 1; }
  until_true 20 grep -q "\[PaintCtrl\] v01868 ready" "$tmp/game.log" || { cat "$tmp/game.log"; echo "[desktop] the picture did not open" >&2; exit 1; }
  xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || true
  # The picture fades in after it is ready.
  sleep 1.5
}
stop_game() {
  "$xprobe" close "$wid"
  local rc=0
  if until_true 10 sh -c "! kill -0 $game"; then wait "$game"; rc=$?; else fail "the game did not close on WM_DELETE_WINDOW"; kill "$game"; rc=1; fi
  [[ $rc == 0 ]] || fail "the game exited with $rc after a close"
}
full() { xprop -id "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN; }
windowed() { ! full; }
geometry() { xwininfo -id "$wid" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'; }
press() { xdotool key --clearmodifiers "$1"; }
cursor_at() { xdotool mousemove "$1" "$2"; sleep 0.15; "$xprobe" cursor "$tmp/cursors.bin"; }

# 1. F11 to full screen and back, in the window manager's terms.
start_game
read -r x0 y0 w0 h0 < <(geometry)
echo "[desktop] window ${w0}x${h0} at $x0,$y0 on 1366x768"
windowed && ((x0 >= 0 && y0 >= 0 && x0 + w0 <= 1366 && y0 + h0 <= 768)) && ok "opens as a window, wholly on screen" ||
  fail "the first window is ${w0}x${h0} at $x0,$y0 (full screen: $(full && echo yes || echo no))"
import -window root "$shots/desktop_window.png"
press F11
if until_true 5 full; then
  sleep 0.5
  read -r x y w h < <(geometry)
  [[ "$x $y $w $h" == "0 0 1366 768" ]] && ok "F11: full screen (_NET_WM_STATE_FULLSCREEN, 1366x768)" || fail "F11: full screen but the window is ${w}x${h} at $x,$y"
  import -window root "$shots/desktop_fullscreen.png"
else
  fail "F11 did not make the window full screen"
fi
press F11
if until_true 5 windowed; then
  sleep 0.5
  read -r x y w h < <(geometry)
  [[ "$w $h" == "$w0 $h0" ]] && ok "F11 again: back to the ${w0}x${h0} window" || fail "F11 again: the window came back as ${w}x${h}, not ${w0}x${h0}"
else
  fail "F11 again did not leave full screen"
fi

# 2. Full screen is remembered: leave in full screen, start again. F11 three times in a row first
# (full, window, full) and the close at once: the window's own size must be what is kept.
press F11
until_true 5 full || fail "F11 (third) did not make the window full screen"
press F11
until_true 5 windowed || fail "F11 (fourth) did not leave full screen"
press F11
until_true 5 full || fail "F11 (fifth) did not make the window full screen"
stop_game
start_game
if until_true 5 full; then
  ok "restarted in full screen, as it was left"
  import -window root "$shots/desktop_restart_fullscreen.png"
  press F11
  if until_true 5 windowed; then
    sleep 0.5
    read -r x y w h < <(geometry)
    [[ "$w $h" == "$w0 $h0" ]] && ok "F11 after the restart: the remembered ${w0}x${h0} window" || fail "F11 after the restart: a ${w}x${h} window, not ${w0}x${h0}"
  else
    fail "F11 after the restart did not leave full screen"
  fi
else
  fail "the restart did not come back in full screen ($(xprop -id "$wid" _NET_WM_STATE))"
fi
sleep 0.5

# 3. Cursor shapes: the hand over a button, the arrow over the picture, the grab while dragging.
read -r x y w h < <(geometry)
# The paint screen's top bar holds its buttons; the first point along it showing the hand is one.
hand=""
for fy in 0.04 0.06 0.08; do
  for fx in 0.06 0.1 0.14 0.9 0.94; do
    px=$(awk -v a="$x" -v b="$w" -v f="$fx" 'BEGIN{printf "%d", a + b * f}')
    py=$(awk -v a="$y" -v b="$h" -v f="$fy" 'BEGIN{printf "%d", a + b * f}')
    if [[ $(cursor_at "$px" "$py") == hand ]]; then hand="$px $py"; break 2; fi
  done
done
[[ -n $hand ]] && ok "hand cursor over a button (at $hand)" || fail "no hand cursor over the top bar's buttons"
cx=$((x + w / 2)); cy=$((y + h * 45 / 100))
shape=$(cursor_at "$cx" "$cy")
[[ $shape == arrow ]] && ok "arrow over the picture" || fail "over the picture the cursor is $shape, not the arrow"
for button in 3 2; do
  xdotool mousemove "$cx" "$cy" mousedown "$button"
  for step in 1 2 3 4 5 6; do xdotool mousemove "$((cx + step * 12))" "$((cy + step * 8))"; sleep 0.05; done
  shape=$("$xprobe" cursor "$tmp/cursors.bin")
  [[ $button == 3 ]] && import -window root "$shots/desktop_right_drag.png"
  xdotool mouseup "$button"
  [[ $shape == grab ]] && ok "grab cursor while button $button drags the picture" || fail "while button $button drags, the cursor is $shape, not the grab"
  shape=$(cursor_at "$cx" "$cy")
  [[ $shape == arrow ]] && ok "arrow again after the button $button drag" || fail "after the button $button drag the cursor is $shape"
done
stop_game

# 4. The client area comes back where it was: moved, then five restarts, each at the same place
# (within 2 pixels) and wholly on screen. Then maximised: the next start is maximised again.
start_game
press F11
until_true 5 full && { press F11; until_true 5 windowed; }
xdotool windowmove "$wid" 200 30
sleep 1
read -r mx my mw mh < <(geometry)
stop_game
placed=0
for i in 1 2 3 4 5; do
  start_game
  read -r x y w h < <(geometry)
  if windowed && ((x - mx <= 2 && mx - x <= 2 && y - my <= 2 && my - y <= 2 && w == mw && h == mh &&
                   x >= 0 && y >= 0 && x + w <= 1366 && y + h <= 768)); then
    placed=$((placed + 1))
  else
    fail "restart $i: the window is ${w}x${h} at $x,$y, not ${mw}x${mh} at $mx,$my"
  fi
  stop_game
done
((placed == 5)) && ok "five restarts: the ${mw}x${mh} client area at $mx,$my each time"
start_game
"$xprobe" maximize "$wid"
maximized() { xprop -id "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT; }
until_true 5 maximized || fail "the window manager did not maximise the window"
sleep 1
stop_game
start_game
if until_true 5 maximized; then
  ok "restarted maximised, as it was left"
  import -window root "$shots/desktop_restart_maximized.png"
else
  fail "the restart did not come back maximised ($(xprop -id "$wid" _NET_WM_STATE))"
fi
stop_game

if ((failures)); then
  echo "[desktop] $failures check(s) failed; game log:" >&2
  tail -20 "$tmp/game.log" >&2
  exit 1
fi
echo "[desktop] all checks passed; screenshots in $shots"
