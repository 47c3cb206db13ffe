#!/usr/bin/env bash
# Runs the art program once more into a fresh folder and compares every file with the build's run.
set -euo pipefail
skingen=$1 built=$2 fonts=$3
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
"$skingen" "$fresh" "$fonts"
diff -r -q "$built" "$fresh"
echo "art: $(find "$fresh" -type f | wc -l) files, identical"
