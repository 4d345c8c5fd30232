#!/usr/bin/env bash
# Plays a scene with a built vantri-browser: in a window when a display is available, else
# headless on virtual time, writing the last frame as a PNG and saying where. A page script
# beside the scene (same name, ".js") is the page. Options after SCENE go to vantri-browser
# and win over these defaults (--time, --snapshot, --page, --size ...).
#   scripts/play.sh BROWSER SCENE [vantri-browser options]
# VANTRI_HEADLESS=1 plays headless even with a display; VANTRI_SNAPSHOTS is the folder of the
# PNG (default: build/snapshots beside this script's folder).
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: scripts/play.sh BROWSER SCENE [vantri-browser options]" >&2
  exit 2
fi
browser="$1"
scene="$2"
shift 2

args=(--log)
page="${scene%.*}.js"
if [ -f "$page" ]; then args+=(--page "$page"); fi

if [ -n "${DISPLAY:-}" ] && { [ -z "${VANTRI_HEADLESS:-}" ] || [ "${VANTRI_HEADLESS}" = "0" ]; }; then
  exec "$browser" "${args[@]}" "$@" "$scene"
fi

# The snapshot goes where the caller asked, else into the snapshots folder.
snapshot=""
previous=""
for a in "$@"; do
  if [ "$previous" = "--snapshot" ]; then snapshot="$a"; fi
  previous="$a"
done
if [ -z "$snapshot" ]; then
  folder="${VANTRI_SNAPSHOTS:-$(cd "$(dirname "$0")/.." && pwd)/build/snapshots}"
  mkdir -p "$folder"
  name="$(basename "$scene")"
  snapshot="$(cd "$folder" && pwd)/${name%.*}.png"
  args+=(--snapshot "$snapshot")
fi
"$browser" --headless "${args[@]}" "$@" "$scene"
echo "No display: played headless; the last frame is in $snapshot"
