#!/usr/bin/env bash
# Builds and runs the demo: a small C instrument driver that loads libkx7402hal.so by name
# and drives a simulated LO/IF module (simulated kernel driver and FPGA stand-in), printing
# each step with its result. Installs missing Debian packages first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh

build=${KXHAL_DEMO_BUILD_DIR:-build/demo}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKXHAL_BUILD_TESTS=OFF -DKXHAL_BUILD_BENCH=OFF -DKXHAL_BUILD_EXAMPLES=ON >/dev/null
cmake --build "$build" --target kxdemo -j"$(nproc)"

# The HAL and the stand-ins it loads by name are found the way a real installation's
# libraries would be: through the loader's search path.
echo
LD_LIBRARY_PATH="$root/$build/standins/lib:$root/$build/module${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
  "$build/examples/kxdemo"
