#!/usr/bin/env bash
# The whole test run: dependencies, a sanitized build, every ctest suite, the
# threaded suites again under ThreadSanitizer, and a short fuzz smoke run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh

jobs=$(nproc)
build=${KXHAL_BUILD_DIR:-build/asan}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKXHAL_SANITIZE=address,undefined -DKXHAL_BUILD_BENCH=ON
cmake --build "$build" -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 300

# Threaded suites again under ThreadSanitizer, when there are any.
tsan_build=${KXHAL_TSAN_BUILD_DIR:-build/tsan}
cmake -S . -B "$tsan_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKXHAL_SANITIZE=thread -DKXHAL_BUILD_BENCH=OFF
cmake --build "$tsan_build" -j"$jobs"
TSAN_OPTIONS=halt_on_error=1 \
  ctest --test-dir "$tsan_build" --output-on-failure -j"$jobs" -L threads --timeout 300 --no-tests=ignore

# Fuzz smoke: a short, bounded run of every target when clang is installed.
if command -v clang++ >/dev/null 2>&1; then
  fuzz_build=${KXHAL_FUZZ_BUILD_DIR:-build/fuzz}
  CC=clang CXX=clang++ cmake -S . -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKXHAL_BUILD_FUZZ=ON -DKXHAL_BUILD_TESTS=OFF -DKXHAL_BUILD_BENCH=OFF
  cmake --build "$fuzz_build" -j"$jobs"
  # Every regression input once through its target, before the timed runs.
  for dir in fuzz/regressions/*/; do
    [ -d "$dir" ] || continue
    name=$(basename "$dir")
    target="$fuzz_build/fuzz/$name"
    [ -x "$target" ] || { echo "fuzz/regressions/$name: no fuzz target of that name" >&2; exit 1; }
    inputs=()
    for f in "$dir"*; do [ -f "$f" ] && inputs+=("$f"); done
    [ ${#inputs[@]} -gt 0 ] || continue
    echo "replaying ${#inputs[@]} regression inputs of $name"
    "$target" "${inputs[@]}" >"$fuzz_build/$name.replay.log" 2>&1 || { tail -n 60 "$fuzz_build/$name.replay.log"; exit 1; }
  done
  scripts/fuzz.sh "$fuzz_build" 20
fi
echo "all test stages passed"
