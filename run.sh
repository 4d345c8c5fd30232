#!/usr/bin/env bash
# Plays a scene: installs what is missing, builds a Release build in build/release and opens the
# scene in vantri-browser, in a window when a display is available, else headless with a PNG
# snapshot (scripts/play.sh). A page script beside the scene (same name, ".js") is the page.
#   ./run.sh examples/bounce.xml [vantri-browser options, e.g. --time 3000 --snapshot out.png --log]
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: ./run.sh SCENE [vantri-browser options]" >&2
  exit 2
fi
scene="$1"
shift
# Paths are taken from where the command was given.
if [[ "$scene" != *://* ]]; then
  if [ ! -f "$scene" ]; then
    echo "run.sh: no such scene: $scene" >&2
    exit 2
  fi
  scene="$(cd "$(dirname "$scene")" && pwd)/$(basename "$scene")"
fi
here="$(pwd)"
cd "$(dirname "$0")"
root="$(pwd)"
scripts/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVT_BUILD_TESTS=OFF > /dev/null
cmake --build "$build" --target vantri-browser VantriCtl vantri-regsvr -j "${VANTRI_JOBS:-$(nproc)}"
# A page file (.html) may host the control, which it finds through the registry: the control of
# this build, registered in a registry file of the build folder (never the user's).
export VANTRI_REGISTRY="$root/$build/registry"
"$root/$build/regsvr/vantri-regsvr" "$root/$build/hosts/activex/libVantriCtl.so" > /dev/null
cd "$here"
exec "$root/scripts/play.sh" "$root/$build/browser/vantri-browser" "$scene" "$@"
