#!/bin/bash
# Runs the home, works, favourite, notice, options and rating journeys headless, each from a fresh
# data directory, then checks what they left (check_issue_journeys.py). Every screenshot lands in
# OUT/shots as <journey>__<file>.png.
#   tests/gallery/show/run_issue_journeys.sh [OUT]        (default /tmp/quorvel-journeys)
# JOBS (default 3) journeys run at once; PORT (default 8766) serves build/site on loopback.
set -eu
show=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$show/../../.." && pwd)
out=${1:-/tmp/quorvel-journeys}
jobs=${JOBS:-3}
port=${PORT:-8766}
game=$repo/build/quorvel
[ -x "$game" ] || { echo "build the game first: $game is missing" >&2; exit 2; }

rm -rf "$out"
mkdir -p "$out/shots" "$out/runs"
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$repo/build/site" >"$out/http.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT INT TERM
python3 "$show/make_journey_assets.py" "$repo/build/assets" "$out/assets"

export QUORVEL_CONFIG_URL="http://127.0.0.1:$port/i" QUORVEL_LEVEL_URL="http://127.0.0.1:$port/pdf/"
export PATH="$show/opener:$PATH"
# A store address of its own, so the check can tell it from the built-in one.
export QUORVEL_STORE_URL="market://details?id=org.quorvel.game&referrer=journey"

# run NAME SCRIPT ASSETS SIZE LANGUAGE: one journey in OUT/runs/NAME. What the sound runs play goes
# to OUT/runs/NAME/audio.raw (SDL's disk audio driver: 16-bit samples, silence is zero; about
# 10 MB a minute), the others play to no device.
run() {
    dir=$out/runs/$1
    mkdir -p "$dir"
    driver=dummy
    case $1 in sound*) driver=disk ;; esac
    (
        cd "$dir"
        SDL_AUDIODRIVER=$driver SDL_DISKAUDIOFILE="$dir/audio.raw" \
        LANGUAGE=$5 LANG=$5 QUORVEL_OPENED="$dir/opened.txt" \
            "$game" --headless --size "$4" --assets-dir "$3" --data-dir data \
            --script "$show/$2.txt" >log.txt 2>&1
        echo $? >rc
        for f in *.png; do [ -e "$f" ] && cp "$f" "$out/shots/$1__$f"; done
        true
    )
}

built=$repo/build/assets
journey=$out/assets
phone=1080x1920
tablet=1536x2048
set -- \
    "home_carousel home_carousel $built $phone en" \
    "home_banners home_banners $journey $phone en" \
    "works_tabs works_tabs $journey $phone en" \
    "favourite favourite $journey $phone en" \
    "repaint_delete repaint_delete $journey $phone en" \
    "options_rating options_rating $journey $phone en" \
    "sound sound $built $phone en" \
    "sound_off sound_off $built $phone en" \
    "ar_phone language_screens $built $phone ar" \
    "ja_phone language_screens $built $phone ja" \
    "ar_tablet language_screens $built $tablet ar" \
    "ja_tablet language_screens $built $tablet ja" \
    "en_tablet language_screens $built $tablet en"
# Waits for the journeys only (a bare wait would wait for the server too).
pids=()
for journey_args in "$@"; do
    # shellcheck disable=SC2086
    run $journey_args &
    pids+=($!)
    if [ "${#pids[@]}" -ge "$jobs" ]; then
        wait -n "${pids[@]}" || true
        alive=()
        for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && alive+=("$p"); done
        pids=("${alive[@]}")
    fi
done
for p in "${pids[@]}"; do wait "$p" || true; done
python3 "$show/check_issue_journeys.py" "$out"
