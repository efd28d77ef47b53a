#!/usr/bin/env bash
# Installs what is missing, builds the game with its shipped pictures and starts it.
# Any arguments are passed to the game, e.g. scripts/run.sh --level v01869 (see --help).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --parallel
# Endpoints not set: the game reads the catalogue tree the build laid out (build/site), so a first
# run has every picture without a server.
site_url() {
  local p=$1
  p=${p//%/%25}; p=${p// /%20}; p=${p//#/%23}; p=${p//\?/%3F}
  printf 'file://%s' "$p"
}
if [[ -d "$root/build/site" ]]; then
  : "${QUORVEL_CONFIG_URL:=$(site_url "$root/build/site/i")}"
  : "${QUORVEL_LEVEL_URL:=$(site_url "$root/build/site/pdf/")}"
  export QUORVEL_CONFIG_URL QUORVEL_LEVEL_URL
fi
# Without a display the game says so and shows how to run it headless with a script.
exec "$root/build/quorvel" "$@"
