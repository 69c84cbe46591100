#!/usr/bin/env bash
# Installs what is missing, builds and runs every test through CTest; no display needed.
# With --sanitize the build and the tests run under AddressSanitizer and UBSan.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

tavimo_install_packages "${TAVIMO_PACKAGES[@]}" "${TAVIMO_TEST_PACKAGES[@]}"
if [ "${1:-}" = "--sanitize" ]; then
  dir="$TAVIMO_ROOT/build/sanitize"
  tavimo_build "$dir" RelWithDebInfo -DTAVIMO_SANITIZE=ON -DTAVIMO_BENCHMARKS=OFF
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
else
  dir="$TAVIMO_ROOT/build/test"
  tavimo_build "$dir" Release
fi
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$dir" --output-on-failure -j2
