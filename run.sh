#!/usr/bin/env bash
# Plays a scene: installs what is missing, builds a Release build in build/release and opens the
# scene in vantri-browser, in a window when a display is available, else headless with a PNG
# snapshot. A page script beside the scene (same name, ".js") is used as the page.
#   ./run.sh examples/bounce.xml [more vantri-browser options]
set -euo pipefail
cd "$(dirname "$0")"
if [ $# -lt 1 ]; then
  echo "usage: ./run.sh SCENE [vantri-browser options]" >&2
  exit 2
fi
scene="$1"
shift
scripts/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVT_BUILD_TESTS=OFF > /dev/null
cmake --build "$build" --target vantri-browser -j "$(nproc)"

args=()
page="${scene%.*}.js"
if [ -f "$page" ]; then args+=(--page "$page"); fi
if [ -n "${DISPLAY:-}" ] && [ -z "${VANTRI_HEADLESS:-}" ]; then
  exec "$build/browser/vantri-browser" --log "${args[@]}" "$@" "$scene"
fi
mkdir -p build/snapshots
png="build/snapshots/$(basename "${scene%.*}").png"
"$build/browser/vantri-browser" --headless --log --snapshot "$png" "${args[@]}" "$@" "$scene"
echo "No display: played headless; the last frame is in $png"
