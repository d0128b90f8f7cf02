#!/usr/bin/env bash
# Runs the fuzz targets with libFuzzer: scripts/fuzz.sh [seconds] [target...]
#
# Builds every named target (default: all of fuzz/*_fuzzer.cpp) in the tree
# build/fuzz with clang-14, -fsanitize=fuzzer,address,undefined, then runs
# each for the given seconds (default 60) on a copy of its corpus. Per target
# it prints the executions and the findings. A finding stays in
# build/fuzz/runs/<target>/findings/ ("crash-…", "leak-…", "timeout-…",
# "oom-…"); give it a name after its fault and copy it into
# fuzz/corpus/<target>/ so that ctest replays it from then on. Inputs the run
# found new coverage with stay in build/fuzz/runs/<target>/corpus/.
# A target stops at its first finding.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
if ! [[ $seconds =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: scripts/fuzz.sh [seconds-per-target] [target...]" >&2
  exit 2
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$root"/fuzz/*_fuzzer.cpp; do
    name=$(basename "$source" _fuzzer.cpp)
    targets+=("$name")
  done
fi
for name in "${targets[@]}"; do
  if [ ! -f "$root/fuzz/${name}_fuzzer.cpp" ] || [ ! -d "$root/fuzz/corpus/$name" ]; then
    echo "fuzz: unknown target '$name' (no fuzz/${name}_fuzzer.cpp or fuzz/corpus/$name/)" >&2
    exit 2
  fi
done

for tool in clang-14 clang++-14; do
  command -v "$tool" >/dev/null || { echo "fuzz: $tool missing (scripts/deps.sh installs it)" >&2; exit 2; }
done

tree="$root/build/fuzz"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORIX_FUZZ_ENGINE=libfuzzer -DQUORIX_SANITIZE=address -DQUORIX_BUILD_APP=OFF >/dev/null
build_targets=()
for name in "${targets[@]}"; do
  build_targets+=("${name}_fuzzer")
done
cmake --build "$tree" -j "$(nproc)" --target "${build_targets[@]}"

# An undefined-behaviour report is a finding too, with its stack.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

summary=()
status=0
for name in "${targets[@]}"; do
  run="$tree/runs/$name"
  rm -rf "$run/corpus"
  mkdir -p "$run/corpus" "$run/findings"
  cp -r "$root/fuzz/corpus/$name/." "$run/corpus/"
  known=$(ls "$run/findings")
  echo "== $name: ${seconds}s"
  set +e
  (cd "$run" && "$tree/fuzz/${name}_fuzzer" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$run/findings/" \
    "$run/corpus" >"$run/log" 2>&1)
  rc=$?
  set -e
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log" | tail -1)
  per_second=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$run/log" | tail -1)
  if [ -z "$executions" ]; then
    # A finding ends the run before the final statistics: take the last status line.
    executions=$(grep -oE '^#[0-9]+' "$run/log" | tail -1 | tr -d '#')
  fi
  corpus=$(find "$run/corpus" -type f | wc -l)
  new=$(comm -13 <(echo "$known") <(ls "$run/findings") | sed '/^$/d')
  findings=$(echo -n "$new" | grep -c . || true)
  line=$(printf '%-16s executions %-10s per second %-7s corpus %-5s findings %s' \
    "$name" "${executions:-?}" "${per_second:-?}" "$corpus" "$findings")
  if [ $rc -ne 0 ] || [ $findings -ne 0 ]; then
    status=1
    line="$line (exit $rc; see $run/log)"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$run/log" | head -5 || true
    for file in $new; do
      echo "   finding: $run/findings/$file"
    done
  fi
  echo "$line"
  summary+=("$line")
done

echo
echo "== summary (${seconds}s per target)"
printf '%s\n' "${summary[@]}"
exit $status
