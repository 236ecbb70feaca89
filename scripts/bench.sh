#!/usr/bin/env bash
# Builds an optimised, unsanitized tree and runs every benchmark program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
build=${KXHAL_BENCH_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKXHAL_BUILD_TESTS=ON -DKXHAL_BUILD_BENCH=ON
cmake --build "$build" -j"$(nproc)"
export LD_LIBRARY_PATH="$root/$build/standins/lib:$root/$build/module:$root/$build/system:${LD_LIBRARY_PATH:-}"
for b in "$build"/bench/*_bench "$build"/bench/*/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2 "$@"
done
