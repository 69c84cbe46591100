#!/usr/bin/env bash
# Builds the lyrics fuzz target with clang (libFuzzer, ASan, UBSan) apart from the main build
# and runs it on our seed corpus for a bounded time; any crash or broken table fails the run.
# FUZZ_SECONDS sets the time (60 by default); TAVIMO_BUILD_LOCK, when set, names a lock file
# that the compile step takes.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out="$root/build/fuzz-lyrics"
mkdir -p "$out"

lock=()
[ -n "${TAVIMO_BUILD_LOCK:-}" ] && lock=(flock "$TAVIMO_BUILD_LOCK")
"${lock[@]}" clang++ -std=c++17 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" \
  "$root/common/localtext.cpp" "$root/common/filenames.cpp" "$root/common/files.cpp" \
  "$root/lyrics/lrcparser.cpp" "$root/lyrics/lyricdecode.cpp" "$root/lyrics/lyricfile.cpp" \
  "$root/lyrics/lyrictiming.cpp" \
  "$root/fuzz/lyrics_fuzz.cpp" -o "$out/lyrics_fuzz"

# New inputs go to a scratch corpus; the committed seeds stay as they are.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$out"
"$out/lyrics_fuzz" -max_total_time="${FUZZ_SECONDS:-60}" -timeout=10 -rss_limit_mb=2048 \
  -max_len=8192 -print_final_stats=1 "$work" "$root/fuzz/corpus/lyrics"
