#!/usr/bin/env bash
# Tries what a hostile user or an unlucky moment does to the files the tool writes, and counts
# what it saw:
# - TRIALS pairs of -w runs started at once on one file, each with its own edit: both edits
#   must land (or one run refuse with status 1), never both succeed with one edit lost;
# - SIGKILL at a random moment of -w, and of -o over an existing file (TRIALS each): the
#   target must be the old file or the whole new one, with nothing left beside it;
# - SIGTERM while the G-code's temporary file is pending after the picture was put in place,
#   the window widened by strace (if installed) delaying the G-code's fsync.
# Usage: bench/fault_trials.sh [MEGABYTES] [TRIALS]     (default: 200 20)
# TOOL=path runs another build (build/portable/pathwrangle uses named temporary files).
set -uo pipefail
cd "$(dirname "$0")/.."
megabytes=${1:-200}
trials=${2:-20}

cmake --preset default >/dev/null && cmake --build --preset default >/dev/null || exit 1
tool=${TOOL:-$PWD/build/default/pathwrangle}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/default/bench/generate_gcode printer "$megabytes" > "$work/job.gcode"
echo "input: $(stat -c %s "$work/job.gcode") bytes; tool: $tool"

# What each edit, and both one after the other, make of the file.
mkdir "$work/expected"
cp "$work/job.gcode" "$work/expected/x.gcode"
"$tool" -q -w -t x:1 "$work/expected/x.gcode"
cp "$work/expected/x.gcode" "$work/expected/both.gcode"
"$tool" -q -w -t y:1 "$work/expected/both.gcode"
"$tool" -q -t x:1 -o "$work/expected/new.gcode" "$work/job.gcode"

# Nothing but the names given may stand in the folder.
only() {
  local folder=$1
  shift
  [ "$(ls -A "$folder" | sort | tr '\n' ' ')" = "$(printf '%s\n' "$@" | sort | tr '\n' ' ')" ]
}

# A folder of its own for the trial named, holding a copy of the input as job.gcode.
trial_folder() {
  mkdir "$work/$1" && cp "$work/job.gcode" "$work/$1/job.gcode" && echo "$work/$1"
}

landed=0 refused=0 lost=0
for ((i = 0; i < trials; i++)); do
  dir=$(trial_folder pair$i)
  "$tool" -q -w -t x:1 "$dir/job.gcode" 2>/dev/null &
  first=$!
  "$tool" -q -w -t y:1 "$dir/job.gcode" 2>/dev/null &
  second=$!
  wait $first; a=$?
  wait $second; b=$?
  if [ $a -eq 0 ] && [ $b -eq 0 ] && cmp -s "$dir/job.gcode" "$work/expected/both.gcode"; then
    landed=$((landed + 1))
  elif [ $((a + b)) -eq 1 ]; then
    refused=$((refused + 1))
  else
    lost=$((lost + 1))
  fi
  only "$dir" job.gcode || lost=$((lost + 1))
  rm -rf "$dir"
done
echo "concurrent -w pairs: $landed both edits landed, $refused one refused, $lost lost an edit or left a file"

# How long one run takes, for the random moments.
start=$(date +%s%N)
cp "$work/job.gcode" "$work/timed.gcode"
"$tool" -q -w -t x:1 "$work/timed.gcode"
nanoseconds=$(($(date +%s%N) - start))
rm -f "$work/timed.gcode"

for mode in -w -o; do
  old=0 new=0 bad=0 left=0
  for ((i = 0; i < trials; i++)); do
    dir=$(trial_folder kill$i)
    if [ "$mode" = -w ]; then
      mv "$dir/job.gcode" "$dir/target.gcode"
      "$tool" -q -w -t x:1 "$dir/target.gcode" 2>/dev/null &
      names=(target.gcode)
      whole=$work/expected/x.gcode
    else
      cp "$work/job.gcode" "$dir/target.gcode"
      "$tool" -q -t x:1 -o "$dir/target.gcode" "$dir/job.gcode" 2>/dev/null &
      names=(job.gcode target.gcode)
      whole=$work/expected/new.gcode
    fi
    pid=$!
    sleep "$(awk -v n="$nanoseconds" -v r=$RANDOM 'BEGIN { printf "%.3f", n / 1e9 * r / 32768 }')"
    kill -KILL $pid 2>/dev/null
    wait $pid 2>/dev/null
    if cmp -s "$dir/target.gcode" "$work/job.gcode"; then
      old=$((old + 1))
    elif cmp -s "$dir/target.gcode" "$whole"; then
      new=$((new + 1))
    else
      bad=$((bad + 1))
    fi
    only "$dir" "${names[@]}" || left=$((left + 1))
    rm -rf "$dir"
  done
  echo "SIGKILL during $mode: $old old, $new whole new, $bad neither; $left left a file beside it"
done

# A program that ignores the lock writes the file halfway through a -w run: the run must leave
# that program's file as it is and fail.
kept=0 late=0 lost=0
for ((i = 0; i < trials; i++)); do
  dir=$(trial_folder other$i)
  "$tool" -q -w -t x:1 "$dir/job.gcode" 2>/dev/null &
  pid=$!
  sleep "$(awk -v n="$nanoseconds" 'BEGIN { printf "%.3f", n / 2e9 }')"
  echo "G1 X5" > "$dir/job.gcode"
  wait $pid
  status=$?
  if [ "$(cat "$dir/job.gcode")" != "G1 X5" ]; then
    lost=$((lost + 1))
  elif [ $status -eq 0 ]; then
    late=$((late + 1))  # written after the run had put its file in place
  else
    kept=$((kept + 1))
  fi
  only "$dir" job.gcode || lost=$((lost + 1))
  rm -rf "$dir"
done
echo "a change by another program during -w: $kept kept with status 1, $late came after the run, $lost lost"

if command -v strace >/dev/null; then
  dir=$(trial_folder term)
  mv "$dir/job.gcode" "$dir/t.gcode"
  start=$(date +%s%N)
  "$tool" -q -J 1 -g "$dir/t.svg" -w -t x:1 "$dir/t.gcode"
  nanoseconds=$(($(date +%s%N) - start))
  rm "$dir/t.svg"
  cp "$work/job.gcode" "$dir/t.gcode"
  # The picture's file and folder are synced first; the third fsync is the G-code's, which
  # waits 3 s while the picture is already in place: the signal comes 1 s into that wait.
  strace -f --seccomp-bpf -o /dev/null -e trace=fsync \
    -e inject=fsync:delay_enter=3000000:when=3 \
    "$tool" -q -J 1 -g "$dir/t.svg" -w -t x:1 "$dir/t.gcode" 2>/dev/null &
  tracer=$!
  sleep "$(awk -v n="$nanoseconds" 'BEGIN { printf "%.3f", n / 1e9 + 1 }')"
  kill -TERM "$(pgrep -P $tracer)"
  wait $tracer
  status=$?
  if only "$dir" t.gcode t.svg && cmp -s "$dir/t.gcode" "$work/job.gcode"; then
    echo "SIGTERM in the widened window: status $status, the input as it was, nothing left"
  else
    echo "SIGTERM in the widened window: status $status, left: $(ls -A "$dir" | tr '\n' ' ')"
  fi
fi
