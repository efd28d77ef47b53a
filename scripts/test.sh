#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once in a normal build, once
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
jobs=$(nproc)

echo "== normal build =="
# Warnings in our own code are errors here (GCC 12 and, below, Clang 14).
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_WERROR=ON >/dev/null
cmake --build "$root/build" --parallel "$jobs"
ctest --test-dir "$root/build" --output-on-failure --parallel "$jobs" --timeout 600 -LE killloop
# The power-loss loop kills the game at random moments: 150 runs here (about 5 minutes).
QUORVEL_KILL_RUNS=150 ctest --test-dir "$root/build" --output-on-failure -L killloop
echo "== installed package =="
"$root/scripts/test_install.sh" "$root/build"

echo "== sanitizer build (ASan + UBSan) =="
# The catalogue is built and checked once, in the normal build; the sanitizer build tests the
# level builder itself on small pictures.
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON \
  -DQUORVEL_BUILD_BENCH=OFF -DQUORVEL_BUILD_CONTENT=OFF -DQUORVEL_WERROR=ON >/dev/null
cmake --build "$root/build-asan" --parallel "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure --parallel "$jobs" --timeout 900 -LE killloop
QUORVEL_KILL_RUNS=20 ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -L killloop

echo "== Clang 14 build (warnings are errors) =="
if command -v clang++-14 >/dev/null 2>&1; then
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$root/build-clang" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVEL_WERROR=ON -DQUORVEL_BUILD_BENCH=OFF -DQUORVEL_BUILD_CONTENT=OFF >/dev/null
  cmake --build "$root/build-clang" --parallel "$jobs"
else
  echo "[clang] clang++-14 is not installed: the Clang build is skipped (scripts/deps.sh installs it)"
fi

echo "== fuzzing (libFuzzer with ASan + UBSan, 20 s a target) =="
if command -v clang++-14 >/dev/null 2>&1; then
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVEL_FUZZ=ON -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=OFF -DQUORVEL_BUILD_CONTENT=OFF >/dev/null
  cmake --build "$root/build-fuzz" --parallel "$jobs" --target quorvel_fuzz
  "$root/scripts/fuzz.sh" "$root/build-fuzz" 20
else
  echo "[fuzz] clang++-14 is not installed: fuzzing skipped (scripts/deps.sh installs it)"
fi
echo "== all tests passed =="
