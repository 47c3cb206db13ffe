#!/usr/bin/env bash
# Installs what is missing, then configures and builds everything into build/; a warning in our own
# code stops the build (cmake/Warnings.cmake).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSYLVERN_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$root/build" --parallel "$(nproc)"
