#!/usr/bin/env bash
# The game as a player installs it: builds the Debian package from a build tree, checks what it
# holds, unpacks it into a temporary root (dpkg -x) and runs the unpacked binary there: --help, and
# a headless script that opens a shipped picture from the unpacked assets. `cmake --install` with
# DESTDIR lays out the same tree.
#   scripts/test_install.sh build
set -euo pipefail
build=$(cd "${1:?usage: test_install.sh BUILD_DIR}" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

(cd "$build" && cpack -G DEB -B "$tmp/pkg" >"$tmp/cpack.log") || { cat "$tmp/cpack.log"; exit 1; }
deb=$(ls "$tmp"/pkg/quorvel_*.deb)
echo "[install] $(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$deb" Depends | grep -q libsdl2 || { echo "[install] the package names no SDL2 dependency" >&2; exit 1; }
dpkg -x "$deb" "$tmp/root"
DESTDIR="$tmp/destdir" cmake --install "$build" --prefix /usr >/dev/null

for tree in "$tmp/root" "$tmp/destdir"; do
  for f in usr/bin/quorvel usr/share/applications/quorvel.desktop \
           usr/share/icons/hicolor/scalable/apps/quorvel.svg usr/share/icons/hicolor/16x16/apps/quorvel.png \
           usr/share/icons/hicolor/256x256/apps/quorvel.png usr/share/icons/hicolor/512x512/apps/quorvel.png \
           usr/share/quorvel/assets/a.bundle usr/share/quorvel/assets/c.bundle usr/share/quorvel/assets/d.bundle \
           usr/share/quorvel/assets/icon.png usr/share/quorvel/assets/Levels/v01868.pdf \
           usr/share/doc/quorvel/copyright usr/share/doc/quorvel/LICENSE; do
    [[ -s "$tree/$f" ]] || { echo "[install] missing in $(basename "$tree"): $f" >&2; exit 1; }
  done
done
grep -q "^License: GPL-3.0+" "$tmp/root/usr/share/doc/quorvel/copyright" ||
  { echo "[install] the copyright file names no GPL-3.0+ licence" >&2; exit 1; }
dpkg-deb -f "$deb" Depends | grep -q libcairo2 || { echo "[install] the package names no cairo dependency" >&2; exit 1; }
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$tmp/root/usr/share/applications/quorvel.desktop"
fi

bin="$tmp/root/usr/bin/quorvel"
# Into a file first: grep -q stops reading at the first match, and the long help would then end
# on a broken pipe, which pipefail counts as a failure.
"$bin" --help >"$tmp/help.txt" && grep -q "Usage: quorvel" "$tmp/help.txt" || { echo "[install] --help failed" >&2; exit 1; }
printf 'wait 2\nscreenshot %s\nquit\n' "$tmp/shot.png" >"$tmp/steps.txt"
SDL_AUDIODRIVER=dummy "$bin" --headless --size 540x960 --level v01868 --data-dir "$tmp/data" --script "$tmp/steps.txt" \
  >"$tmp/run.log" 2>&1 || { cat "$tmp/run.log"; exit 1; }
grep -q "\[PaintCtrl\] v01868 ready" "$tmp/run.log" || { cat "$tmp/run.log"; echo "[install] the picture did not open" >&2; exit 1; }
[[ -s "$tmp/shot.png" ]] || { echo "[install] no screenshot" >&2; exit 1; }
echo "[install] the unpacked package runs: --help and a headless picture"
