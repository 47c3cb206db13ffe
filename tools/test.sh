#!/usr/bin/env bash
# Builds everything, then runs every test: the engine and processor suites, the host check of the
# built VST3 bundle and the standalone program's start and close under a virtual display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/build.sh"
cd "$root/build"
ctest --output-on-failure --parallel "$(nproc)" "$@"
