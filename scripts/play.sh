#!/usr/bin/env bash
# Plays a scene with a built vantri-browser: in a window when a display is available, else
# headless on virtual time; either way the last frame is written as a PNG (vantri-browser says
# where), also when DISPLAY names a display that cannot be opened and the play goes headless. A page
# script beside a scene (same name, ".js") is the page: vantri-browser takes it by itself. Options
# after SCENE go to vantri-browser and win over these defaults (--time, --snapshot, --size ...).
# A play that fails says so and exits with vantri-browser's status.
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
# The settings it reads itself, refused as vantri-browser refuses its own (run.sh has refused a
# bad VANTRI_HEADLESS before its build already).
case "${VANTRI_HEADLESS:-}" in
  ""|0|1) ;;
  *) echo "play.sh: VANTRI_HEADLESS needs 0 or 1, not $VANTRI_HEADLESS" >&2; exit 2 ;;
esac

args=(--log)

# The snapshot goes where the caller asked, else into the snapshots folder.
snapshot=""
previous=""
for a in "$@"; do
  if [ "$previous" = "--snapshot" ]; then snapshot="$a"; fi
  if [[ "$a" == --snapshot=* ]]; then snapshot="${a#--snapshot=}"; fi
  previous="$a"
done
if [ -z "$snapshot" ]; then
  folder="${VANTRI_SNAPSHOTS:-$(cd "$(dirname "$0")/.." && pwd)/build/snapshots}"
  if ! mkdir -p "$folder" 2>/dev/null || [ ! -w "$folder" ]; then
    echo "play.sh: VANTRI_SNAPSHOTS needs a folder it can write the PNG in, not $folder" >&2
    exit 2
  fi
  name="$(basename "$scene")"
  args+=(--snapshot "$(cd "$folder" && pwd)/${name%.*}.png")
fi
# With a display set, vantri-browser opens a window, or says that it cannot and plays headless.
if [ -z "${DISPLAY:-}" ] || [ "${VANTRI_HEADLESS:-}" = "1" ]; then
  echo "No display: playing headless"
  args+=(--headless)
fi
status=0
"$browser" "${args[@]}" "$@" -- "$scene" || status=$?
if [ "$status" -ne 0 ]; then
  echo "play.sh: the play of $scene failed (vantri-browser exited with $status)" >&2
  exit "$status"
fi
