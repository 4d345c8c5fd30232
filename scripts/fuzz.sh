#!/usr/bin/env bash
# Builds the fuzz targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer, libFuzzer) in
# build/fuzz, installing clang when it is missing, writes their seeds and runs them:
#   scripts/fuzz.sh                    each target for a short, fixed number of inputs (as CI does)
#   scripts/fuzz.sh TARGET [OPTION...] one target (qem, scene or page) with libFuzzer's options,
#                                      e.g. scripts/fuzz.sh scene -max_total_time=3600 -jobs=2
# Inputs that add coverage go to build/fuzz/corpus/TARGET, anything found to build/fuzz/found/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/settings.sh
need_count fuzz.sh VANTRI_JOBS "build jobs" 1 1024 "docs/fuzzing.md lists the settings"
need_count fuzz.sh VANTRI_FUZZ_RUNS "inputs a target runs" 1 1000000000 "docs/fuzzing.md lists the settings"
scripts/install-deps.sh --fuzz
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" \
  "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" -DVT_SANITIZE=ON -DVT_BUILD_FUZZ=ON
cmake --build "$build" -j "${VANTRI_JOBS:-$(nproc)}" --target vt_qem_reader_fuzz vt_qem_fuzz_seeds vt_scene_fuzz \
  vt_page_fuzz vt_xml_fuzz_seeds

bin=$build/tests/fuzz
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds/qem" "$build/found"
"$bin/vt_qem_fuzz_seeds" "$seeds/qem"
"$bin/vt_xml_fuzz_seeds" "$seeds"

# TARGET OPTION...: runs one target over its corpus and seeds.
run() {
  local target=$1
  shift
  local program seedDir
  local options=()
  case "$target" in
    qem) program=vt_qem_reader_fuzz seedDir=$seeds/qem ;;
    scene) program=vt_scene_fuzz seedDir=$seeds/scenes options=(-dict="$seeds/scene.dict" -max_len=16384) ;;
    page) program=vt_page_fuzz seedDir=$seeds/pages options=(-dict="$seeds/page.dict" -max_len=16384) ;;
    *) echo "usage: $0 [qem|scene|page [libFuzzer option...]]" >&2; exit 2 ;;
  esac
  mkdir -p "$build/corpus/$target"
  echo "== $program"
  "$bin/$program" -timeout=60 -artifact_prefix="$build/found/$target-" "${options[@]}" "$@" \
    "$build/corpus/$target" "$seedDir"
}

if [ $# -gt 0 ]; then
  run "$@"
else
  # A fixed count from a fixed random seed: the same inputs each time, a few minutes in all.
  for target in qem scene page; do
    run "$target" -runs="${VANTRI_FUZZ_RUNS:-1000}" -seed=1
  done
fi
