#!/usr/bin/env bash
# Installs what is missing, builds the game with its shipped pictures and starts it.
# Any arguments are passed to the game, e.g. scripts/run.sh --level v01869 (see --help).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --parallel
# Without a display the game says so and shows how to run it headless with a script.
exec "$root/build/quorvel" "$@"
