#!/usr/bin/env bash
# Plays a scene: installs what is missing, builds a Release build in build/release and opens the
# scene or page in vantri-browser, in a window when a display is available, else headless with a PNG
# snapshot (scripts/play.sh). A page script beside the scene (same name, ".js") is the page.
#   ./run.sh examples/bounce.xml [vantri-browser options, e.g. --time 3000 --snapshot out.png --log]
set -euo pipefail
usage="usage: ./run.sh SCENE [vantri-browser options]
       ./run.sh --version
Plays SCENE (an .xml scene, a .vtz model, or an .html page file hosting the plug-in or the
control) in vantri-browser: in a window when a display is available, else headless for 5 s of
virtual time, writing the last frame as a PNG. The page script beside a scene (same name,
\".js\") is its page; a page file carries its own scripts. Options after SCENE, for example
--time 3000, --snapshot out.png, --size 320x240, --log or --param backColor=#203040, go to
vantri-browser; 'build/release/browser/vantri-browser --help' lists them all. Settings:
VANTRI_HEADLESS=1 plays headless even with a display (0 or unset: a window when there is one),
VANTRI_SNAPSHOTS is the folder of the PNG (default build/snapshots), VANTRI_JOBS the number of
build jobs (default: one a processor)."
# A command line it cannot take is one line: what is wrong and where the usage is (status 2, as
# vantri-browser's bad options).
if [ $# -lt 1 ]; then
  echo "run.sh: give a scene to play (./run.sh --help gives the usage)" >&2
  exit 2
fi
version=""
case "$1" in
  -h|--help) echo "$usage"; exit 0 ;;
  -v|--version) version=1 ;;
  -*) printf 'run.sh: SCENE comes first, not the option %s (./run.sh --help gives the usage)\n' "$1" >&2; exit 2 ;;
esac
scene="$1"
shift
# Paths are taken from where the command was given, and passed on as they were typed (the play
# runs from there too), so that every message names the scene as the user did. A scene that
# cannot be played ends the run with vantri-browser's status for it, 1.
if [ -z "$version" ] && [[ "$scene" != *://* ]]; then
  if [ -d "$scene" ]; then
    echo "run.sh: $scene is a folder, not a scene: give a scene (.xml), a model (.vtz) or a page file (.html)" >&2
    exit 1
  fi
  if [ ! -e "$scene" ]; then
    echo "run.sh: no such scene: $scene" >&2
    exit 1
  fi
fi
# The settings it and the play read, refused before anything is built, as vantri-browser refuses
# its own.
source "$(dirname "$0")/scripts/settings.sh"
need_count run.sh VANTRI_JOBS "build jobs" 1 1024 "./run.sh --help gives the usage"
case "${VANTRI_HEADLESS:-}" in
  ""|0|1) ;;
  *) echo "run.sh: VANTRI_HEADLESS needs 0 or 1, not $VANTRI_HEADLESS (./run.sh --help gives the usage)" >&2; exit 2 ;;
esac
here="$(pwd)"
cd "$(dirname "$0")"
root="$(pwd)"
scripts/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVT_BUILD_TESTS=OFF > /dev/null
cmake --build "$build" --target vantri-browser VantriCtl vantri-regsvr -j "${VANTRI_JOBS:-$(nproc)}"
# A page file (.html) may host the control: the build registers the control it links in the file
# registry (VANTRI_REGISTRY, else the user's), where vantri-browser finds it.
cd "$here"
if [ -n "$version" ]; then
  exec "$root/$build/browser/vantri-browser" --version
fi
exec "$root/scripts/play.sh" "$root/$build/browser/vantri-browser" "$scene" "$@"
