#!/usr/bin/env bash
# Fuzzes tunsnip's loader and export, tunstitch's INI reader and layout, then
# tunplay's machine:
# builds the fuzz preset, writes the seed files, and runs libFuzzer on them
# (and on ../shared/ay-corpus, for tunsnip and tunplay, when present), each for
# the time given.
#
# Usage: tests/fuzz/run_fuzz.sh [seconds] [more libFuzzer flags]   (default: 60 seconds each)
# Exits non-zero when libFuzzer finds a crash; the input is left in build/fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
shift || true

cmake --workflow --preset fuzz
build=build/fuzz
mkdir -p "$build/corpus" "$build/ini-corpus" "$build/findings"
"$build/tests/make_fuzz_seeds" "$build/seeds" "$build/ini-seeds"
sources=("$build/corpus" "$build/seeds")
[ -d ../shared/ay-corpus ] && sources+=(../shared/ay-corpus)

"$build/tests/fuzz_tunsnip" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 \
  -print_final_stats=1 -artifact_prefix="$build/findings/" "$@" "${sources[@]}"
"$build/tests/fuzz_tunstitch" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 \
  -print_final_stats=1 -artifact_prefix="$build/findings/" "$@" \
  "$build/ini-corpus" "$build/ini-seeds"
mkdir -p "$build/play-corpus"
"$build/tests/fuzz_tunplay" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 \
  -print_final_stats=1 -artifact_prefix="$build/findings/" "$@" \
  "$build/play-corpus" "${sources[@]:1}"
