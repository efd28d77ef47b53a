#!/usr/bin/env bash
# Installs what is missing, builds the game with its shipped pictures and starts it.
# Any arguments are passed to the game, e.g. scripts/run.sh --level v01868
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --parallel
bin="$root/build/quorvel"
if [[ $# -eq 0 && -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "[run] no display found: showing what the game can do instead of opening a window."
  exec "$bin" --help
fi
exec "$bin" "$@"
