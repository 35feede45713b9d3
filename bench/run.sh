#!/usr/bin/env bash
# Times the tool against cp on a generated file held in the page cache, and measures peak
# memory in transform mode (rendering every line, and keeping bytes with -k), dump, JSON report and preview mode, and the preview's size; then runs
# the micro-benchmarks.
# Usage: bench/run.sh [MEGABYTES] [printer|cnc]     (default: 200 printer)
# Needs hyperfine and /usr/bin/time (Debian packages hyperfine and time). BENCH_QUICK=1 runs
# each command twice and the micro-benchmarks briefly, as a smoke test.
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes=${1:-200}
style=${2:-printer}
quick=${BENCH_QUICK:-}

cmake --preset default >/dev/null
cmake --build --preset default >/dev/null
tool=$PWD/build/default/pathwrangle
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
input=$work/job.gcode
build/default/bench/generate_gcode "$style" "$megabytes" > "$input"
bytes=$(stat -c %s "$input")
# On disk, so that its write-back does not compete with the timed runs, and in the page cache.
sync "$input"
cat "$input" > /dev/null
echo "input: $style style, $bytes bytes, $(nproc) cores"

runs=()
[ -n "$quick" ] && runs=(--runs 2 --warmup 0) || runs=(--warmup 1 --min-runs 5)
# The picture's cost on two cores, the fewest it is meant for: the transform and the preview
# pinned to the same two.
pinned=()
if [ "$(nproc)" -ge 2 ] && command -v taskset > /dev/null; then
  pinned=(-n transform-2cores "taskset -c 0,1 $tool -i $input -s 150 -t x:1,y:-2"
    -n preview-2cores "taskset -c 0,1 $tool -i $input -s 150 -t x:1,y:-2 -g $work/preview.svg")
fi
# Each mode on every core the run may use, and on one thread (-J 1); the transform turned and
# mirrored too, placed (--align, which measures the file first) and checked (--within). The
# transform's messages go to a file once, as a user's redirect would take them: what the
# warnings about negative values cost, which a cnc file has by the million.
# Synced, the copy shows what the disk takes to make a file durable, as the tool does before it
# renames its output.
hyperfine "${runs[@]}" --export-csv "$work/times.csv" \
  -n cp "cp $input $work/copy.gcode" \
  -n cp+sync "dd if=$input of=$work/synced.gcode bs=1M conv=fdatasync status=none" \
  -n transform "$tool -i $input -s 150 -t x:1,y:-2" \
  -n transform-J1 "$tool -J 1 -i $input -s 150 -t x:1,y:-2" \
  -n messages-to-file "$tool -i $input -s 150 -t x:1,y:-2 > $work/messages.txt" \
  -n to-stdout "$tool -i $input -s 150 -t x:1,y:-2 -o - > $work/stdout.gcode" \
  -n turn "$tool -i $input -s 150 -t x:1,y:-2 -r 30" \
  -n mirror "$tool -i $input -s 150 -t x:1,y:-2 -m x" \
  -n keep "$tool -k -i $input -s 150 -t x:1,y:-2" \
  -n keep-J1 "$tool -J 1 -k -i $input -s 150 -t x:1,y:-2" \
  -n dump "$tool -i $input" \
  -n dump-J1 "$tool -J 1 -i $input" \
  -n json "$tool -j -i $input" \
  -n json-J1 "$tool -J 1 -j -i $input" \
  -n align "$tool -i $input -s 150 --align 0,0" \
  -n within "$tool -i $input -s 150 -t x:1,y:-2 --within -5000:5000,-5000:5000" \
  -n preview "$tool -i $input -s 150 -t x:1,y:-2 -g $work/preview.svg" \
  "${pinned[@]}" > "$work/hyperfine.txt"
# The CSV holds command,mean,... with the mean in seconds; cp comes first.
awk -F, -v bytes="$bytes" 'NR == 2 { cp = $2 }
  NR > 1 { printf "%-16s %8.3f s  %8.1f MB/s  %6.2f x cp\n", $1, $2, bytes / 1e6 / $2, $2 / cp }' \
  "$work/times.csv"

for mode in transform transform-J1 keep dump json preview; do
  args=(-i "$input")
  [ "$mode" = transform-J1 ] && args+=(-J 1 -s 150 -t x:1,y:-2)
  [ "$mode" = transform ] && args+=(-s 150 -t x:1,y:-2)
  [ "$mode" = keep ] && args+=(-k -s 150 -t x:1,y:-2)
  [ "$mode" = json ] && args+=(-j)
  [ "$mode" = preview ] && args+=(-s 150 -t x:1,y:-2 -g "$work/preview.svg")
  /usr/bin/time -v "$tool" "${args[@]}" 2> "$work/time.txt" > /dev/null
  echo "$mode peak memory: $(awk -F': ' '/Maximum resident/ {print $2}' "$work/time.txt") KB"
done
echo "preview size: $(stat -c %s "$work/preview.svg") bytes"

if [ -x build/default/bench/micro_benchmarks ]; then
  if [ -n "$quick" ]; then
    build/default/bench/micro_benchmarks --benchmark_min_time=0.01
  else
    build/default/bench/micro_benchmarks
  fi
fi
