#!/usr/bin/env bash
# Installs what is missing, builds everything with the sanitizers on, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/settings.sh
need_count test.sh VANTRI_JOBS "build jobs" 1 1024 "README.md lists the settings"
scripts/install-deps.sh
build=build/test
# -O1 with line tables only: sanitizer builds compile about twice as fast as with full debug info.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" \
  -DVT_SANITIZE=ON -DVT_BUILD_TESTS=ON
cmake --build "$build" -j "${VANTRI_JOBS:-$(nproc)}"
# intercept_tls_get_addr=0: the sanitizer runtime of GCC 12 can take a dynamic TLS block of a loaded
# library for an old glibc layout by chance, and LeakSanitizer's tracer then dies reading it at exit.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}"
# Mesa's software rasteriser without worker threads: LeakSanitizer's thread tracer cannot stop them
# reliably at exit, and the small test windows gain nothing from them.
export LP_NUM_THREADS="${LP_NUM_THREADS:-0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
# Running out of memory under a limit of the address space (ulimit -v) can only be tested without
# the address sanitizer, which reserves terabytes of address space and ends the process rather
# than fail an allocation: the sanitizer build skips that test, and a plain build runs it (the
# full run only, not one given CTest arguments).
if [ $# -eq 0 ]; then
  plain=build/plain
  cmake -S . -B "$plain" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVT_BUILD_TESTS=ON > /dev/null
  cmake --build "$plain" -j "${VANTRI_JOBS:-$(nproc)}" --target vt_memory_limit_tests
  ctest --test-dir "$plain" --output-on-failure -R '^vt_memory_limit_tests$'
fi
