#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz (clang, ASan and UBSan) and runs each for SECONDS (60 unless
# given), GW_FUZZ_JOBS (one a core) at a time, from its seeds in tests/fuzz/corpus/NAME. An input that crashes,
# breaks a sanitizer, leaks or takes over a second fails the run; it is kept as
# build-fuzz/runs/NAME/crash-* (leak-*, timeout-*), beside the run's log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${GW_FUZZ_JOBS:-$(nproc)}
build="build-fuzz"
# Assertions stay on; -O1 as libFuzzer advises, for several times the executions of -O0.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_COMPILER=clang++ \
  -DGW_FUZZ=ON -DGW_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz

targets="$PWD/$build/tests/fuzz"
runs="$PWD/$build/runs"
seeds="$PWD/tests/fuzz/corpus"
# Runs one target; new inputs go to a working corpus beside its log, the seeds stay as they are.
run() {
  local name=$1 dir="$runs/$1"
  rm -rf "$dir"
  mkdir -p "$dir/corpus"
  (cd "$dir" && "$targets/fuzz_$name" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 \
    -print_final_stats=1 corpus "$seeds/$name" >log 2>&1)
}

names=()
for seed in "$seeds"/*/; do names+=("$(basename "$seed")"); done
pids=()
for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run "$name" &
  pids+=($!)
done
failed=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then status=ok; else status=FAILED; failed=1; fi
  # libFuzzer's last progress line carries the coverage (cov) and features (ft) reached.
  progress=$(grep -E '^#[0-9]+' "$runs/$name/log" | tail -1 || true)
  runs_done=$(grep -E '^stat::number_of_executed_units' "$runs/$name/log" | awk '{print $2}' || true)
  echo "fuzz $name: $status, ${runs_done:-?} executions; $progress"
  [ "$status" = ok ] || tail -40 "$runs/$name/log"
done
exit $failed
