#!/usr/bin/env bash
# Builds and runs the demos, each a small C instrument driver printing every step with its
# result: kxdemo loads libkx7402hal.so by name and drives a simulated LO/IF module (simulated
# kernel driver and FPGA stand-in); kxsysdemo loads libkx6917hal.so by name and drives a whole
# system over the same simulated module, the baseband module's stand-in and the
# signal-generator stand-in as external LO. Installs missing Debian packages first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh

build=${KXHAL_DEMO_BUILD_DIR:-build/demo}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKXHAL_BUILD_TESTS=OFF -DKXHAL_BUILD_BENCH=OFF -DKXHAL_BUILD_EXAMPLES=ON >/dev/null
cmake --build "$build" --target kxdemo kxsysdemo -j"$(nproc)"

# The HAL and the stand-ins it loads by name are found the way a real installation's
# libraries would be: through the loader's search path.
# The stand-ins' folder holds the baseband stand-in but never the LO/IF stub, so the system
# HAL finds the real libkx7402hal.so.
path="$root/$build/standins/lib:$root/$build/module:$root/$build/system${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
status=0
echo
LD_LIBRARY_PATH="$path" "$build/examples/kxdemo" || status=$?
echo
LD_LIBRARY_PATH="$path" "$build/examples/kxsysdemo" || status=$?
exit "$status"
