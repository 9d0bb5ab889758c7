#!/usr/bin/env bash
# Builds the fuzz tree (clang-14, ASan + UBSan, libFuzzer) and runs every
# harness for SECONDS (default 60) each, several at a time:
#
#   scripts/fuzz.sh [SECONDS]
#
# The corpora grow in build-fuzz/corpus/HARNESS (kept from run to run), seeded
# from build-fuzz/seeds/HARNESS (made here from the showcase and small files
# written by ImageMagick, sox, oggenc, lame and zip). An input that crashes,
# leaks, runs out of memory or time, or draws a sanitizer report is written
# to build-fuzz/findings/ and fails the run. TK_FUZZ_JOBS harnesses run at
# once (default: half the processors, at most all eight).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
dir=$PWD/build-fuzz
harnesses=(fuzz_script fuzz_targa fuzz_jpeg fuzz_archive fuzz_chunks fuzz_music fuzz_pld_compile fuzz_pld_decompile fuzz_scene fuzz_tkf_text fuzz_import)
parallel=${TK_FUZZ_JOBS:-$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))}

CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTK_FUZZ=ON -DTK_BUILD_TESTS=OFF -DTK_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "${TK_BUILD_JOBS:-6}" >/dev/null
fuzz/make_seeds.sh "$dir/seeds" "$dir/examples/showcase" "$dir/bin/pldtool"

# Input caps: scripts, texts and the scene text form 64 KB, pictures, archives and music 256 KB
# (the harnesses return early past the same sizes).
max_len() {
  case "$1" in
    fuzz_script|fuzz_chunks|fuzz_pld_compile|fuzz_pld_decompile|fuzz_tkf_text) echo 65536 ;;
    *) echo 262144 ;;
  esac
}

mkdir -p "$dir/findings" "$dir/logs"
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run() {
  local h=$1
  local rc=0
  mkdir -p "$dir/corpus/$h"
  "$dir/bin/$h" -max_total_time="$seconds" -max_len="$(max_len "$h")" -timeout=30 -rss_limit_mb=2048 \
    -dict="$PWD/fuzz/tk.dict" -print_final_stats=1 -artifact_prefix="$dir/findings/$h-" \
    "$dir/corpus/$h" "$dir/seeds/$h" >"$dir/logs/$h.log" 2>&1 || rc=$?
  echo $rc >"$dir/logs/$h.rc"
}

for h in "${harnesses[@]}"; do
  while (( $(jobs -rp | wc -l) >= parallel )); do wait -n || true; done
  rm -f "$dir/logs/$h.rc"
  run "$h" &
done
wait
status=0
results=()
for h in "${harnesses[@]}"; do
  if [ "$(cat "$dir/logs/$h.rc" 2>/dev/null)" = 0 ]; then results+=("$h: ok"); else results+=("$h: FAILED"); status=1; fi
done

printf '%-20s %10s %10s %8s  %s\n' harness executions exec/s corpus result
for i in "${!harnesses[@]}"; do
  h=${harnesses[$i]}
  log=$dir/logs/$h.log
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  speed=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  corpus=$(find "$dir/corpus/$h" -type f | wc -l)
  printf '%-20s %10s %10s %8s  %s\n' "$h" "${execs:-?}" "${speed:-?}" "$corpus" "${results[$i]#*: }"
done
if (( status )); then
  echo "findings (inputs in $dir/findings, reports in $dir/logs):"
  for i in "${!harnesses[@]}"; do
    [[ ${results[$i]} == *FAILED ]] || continue
    h=${harnesses[$i]}
    echo "== $h"
    grep -m1 -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error|SUMMARY' "$dir/logs/$h.log" || tail -5 "$dir/logs/$h.log"
    grep -m3 -E '^ +#[0-9]+ ' "$dir/logs/$h.log" || true
  done
fi
exit $status
