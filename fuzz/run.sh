#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a bounded time; fails on any finding.
# Usage: fuzz/run.sh [SECONDS] [TARGET...]   (default: 60 seconds, every target)
# Longer runs: fuzz/run.sh 3600 text_fuzzer; more cores: FUZZ_WORKERS=8 fuzz/run.sh 600
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(line_fuzzer text_fuzzer offsets_fuzzer keep_fuzzer blocks_fuzzer)
workers=${FUZZ_WORKERS:-1}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
top=$PWD
artifacts=$top/build/fuzz/artifacts
mkdir -p "$artifacts"
for target in "${targets[@]}"; do
  work=$(mktemp -d)
  seeds=("$top/fuzz/seeds/$target" "$top/examples")
  [ -d "$top/../shared/corpus" ] && seeds+=("$top/../shared/corpus")
  parallel=()
  [ "$workers" -gt 1 ] && parallel=(-jobs="$workers" -workers="$workers")
  echo "== $target for ${seconds}s with $workers worker(s)"
  # Worker logs (fuzz-N.log) land in the target's own folder under build/fuzz/.
  mkdir -p "$top/build/fuzz/logs/$target"
  status=0
  (cd "$top/build/fuzz/logs/$target" &&
    "$top/build/fuzz/fuzz/$target" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
      "${parallel[@]}" "$work" "${seeds[@]}") > "$top/build/fuzz/logs/$target.log" 2>&1 || status=$?
  grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added|stat::peak_rss_mb)' \
    "$top/build/fuzz/logs/$target.log" "$top/build/fuzz/logs/$target"/fuzz-*.log 2>/dev/null || true
  rm -rf "$work"
  if [ "$status" -ne 0 ] || ls "$artifacts" | grep -q "^$target-"; then
    tail -n 40 "$top/build/fuzz/logs/$target.log" >&2
    echo "$target found a problem: see $artifacts and build/fuzz/logs/" >&2
    exit 1
  fi
done
