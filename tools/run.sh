#!/usr/bin/env bash
# Builds everything, then starts the standalone instrument.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/build.sh"
exec "$root/build/plugin/Sylvern_artefacts/Release/Standalone/Sylvern" "$@"
