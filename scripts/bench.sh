#!/usr/bin/env bash
# Runs every benchmark program of the release tree on one thread with its
# cases interleaved over several repetitions, then plays the showcase
# headless with the fast and with the plain kernels, and prints one table:
# per pair (ours / peer) the median ratio and its range over the
# repetitions, and the showcase's mean frame in units of one 512 x 256 x
# 4-byte memcpy measured in the same run. The threaded rows follow: the
# scene frames, the 3840 x 2160 presentation and the showcase on one thread
# and on every processor (TK_THREADS when set).
#
#   scripts/bench.sh [--quick] [--build DIR] [--keep DIR]
#
# --quick: fewer repetitions and shorter runs (about a minute); --keep DIR
# leaves the JSON results of every program there.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
quick=0
keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    --build) build=$2; shift ;;
    --keep) keep=$2; shift ;;
    *) echo "usage: $0 [--quick] [--build DIR] [--keep DIR]" >&2; exit 2 ;;
  esac
  shift
done

if [ "$quick" = 1 ]; then
  repetitions=3; min_time=0.05; frames=400; plays=1
else
  repetitions=7; min_time=0.2; frames=1500; plays=3
fi

build=$(cd "$build" 2>/dev/null && pwd) || { echo "no build tree $build" >&2; exit 1; }
bin="$build/bin"
showcase="$build/examples/showcase"
player="$bin/demoplayer"
if ! ls "$bin"/bench_* >/dev/null 2>&1 || [ ! -x "$player" ]; then
  echo "no benchmarks or player in $bin: build the release tree first (scripts/build.sh)" >&2
  exit 1
fi

out=${keep:-$(mktemp -d)}
mkdir -p "$out"
[ -n "$keep" ] || trap 'rm -rf "$out"' EXIT

threads=${TK_THREADS:-$(nproc)}
run() {  # run THREADS PROGRAM OUT [ARGS...]
  local count=$1 program=$2 json=$3
  shift 3
  TK_THREADS=$count "$program" --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_min_time="$min_time" --benchmark_out="$json" --benchmark_out_format=json "$@" >/dev/null
}
for program in "$bin"/bench_*; do
  name=$(basename "$program")
  echo "running $name" >&2
  run 1 "$program" "$out/$name.json"
done
# The threaded rows: the same cases on every processor.
echo "running the threaded cases on $threads threads" >&2
run "$threads" "$bin/bench_scene_bench" "$out/threads_bench_scene_bench.json" --benchmark_filter='^SoftFrame'
run "$threads" "$bin/bench_scale_bench" "$out/threads_bench_scale_bench.json" --benchmark_filter='presentation'

# One headless play: the player's own "N frames in S s" line.
play() {
  (cd "$showcase" && env TK_THREADS=1 "$@" "$player" --headless --frames "$frames" vo.pld 2>/dev/null) |
    sed -n 's/^\([0-9]*\) frames in \([0-9.]*\) s.*/\1 \2/p'
}
: >"$out/showcase.txt"
for ((i = 0; i < plays; ++i)); do
  for mode in 0 1; do
    echo "showcase run $((i + 1))/$plays, plain kernels $mode" >&2
    echo "$mode $(play TK_PLAIN_KERNELS=$mode)" >>"$out/showcase.txt"
  done
  echo "showcase run $((i + 1))/$plays, $threads threads" >&2
  echo "2 $(play TK_PLAIN_KERNELS=0 TK_THREADS="$threads")" >>"$out/showcase.txt"
done

python3 - "$out" "$threads" <<'EOF'
import glob, json, os, statistics, sys

out = sys.argv[1]
thread_count = int(sys.argv[2])
rows = []      # (program, ours, peer, median, low, high, target, ours median ns)
counts = []    # (program, case, counter, value) for counters that count things
times = {}     # program -> case -> [ns per repetition]

def ns(run):
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[run.get("time_unit", "ns")]
    return run["real_time"] * scale

for path in sorted(glob.glob(os.path.join(out, "bench_*.json"))):
    program = os.path.basename(path)[len("bench_"):-len(".json")]
    with open(path) as f:
        data = json.load(f)
    cases = {}
    for run in data.get("benchmarks", []):
        if run.get("run_type") != "iteration" or run.get("error_occurred"):
            continue
        cases.setdefault(run["run_name"], {})[run.get("repetition_index", 0)] = ns(run)
        for key, value in run.items():
            if key.startswith("allocations"):
                counts.append((program, run["run_name"], key, value))
    times[program] = cases
    pairs = []
    # Pairs the program names itself: "ratio NN" -> "ours<TAB>peer<TAB>target".
    context = data.get("context", {})
    for key in sorted(k for k in context if k.startswith("ratio ")):
        ours, peer, target = context[key].split("\t")
        pairs.append((ours, peer, float(target)))
    # The rasterizer's cases and their llvmpipe twins share their names.
    for case in cases:
        if case.startswith("soft/") and "llvmpipe/" + case[5:] in cases:
            pairs.append((case, "llvmpipe/" + case[5:], 0.0))
    paired = {p[0] for p in pairs} | {p[1] for p in pairs}
    for ours, peer, target in pairs:
        a, b = cases.get(ours), cases.get(peer)
        if not a or not b:
            continue
        ratios = sorted(a[i] / b[i] for i in a if i in b and b[i] > 0)
        if not ratios:
            continue
        rows.append((program, ours, peer, statistics.median(ratios), ratios[0], ratios[-1], target,
                     statistics.median(a.values())))
    for case, reps in cases.items():
        if case not in paired:
            rows.append((program, case, "", None, None, None, 0.0, statistics.median(reps.values())))

def memcpy_ns():
    for program in ("blend_bench", "scale_bench", "post_effects_bench"):
        for case in ("memcpy frame", "BM_Copy/0"):
            reps = times.get(program, {}).get(case)
            if reps:
                return statistics.median(reps.values()), program
    return None, None

frame_copy, copy_source = memcpy_ns()
plays = {0: [], 1: [], 2: []}
with open(os.path.join(out, "showcase.txt")) as f:
    for line in f:
        parts = line.split()
        if len(parts) == 3 and int(parts[1]) > 0:
            plays[int(parts[0])].append(float(parts[2]) * 1e9 / int(parts[1]))

width = max([len(r[1]) for r in rows] + [30])
peer_width = max([len(r[2]) for r in rows] + [20])
print()
print(f"{'program':<20} {'ours':<{width}} {'peer':<{peer_width}} {'ours ns':>11} {'ratio':>7} "
      f"{'range':>13} {'target':>7}")
for program, ours, peer, median, low, high, target, ours_ns in rows:
    if median is None:
        print(f"{program:<20} {ours:<{width}} {'':<{peer_width}} {ours_ns:>11.0f}")
        continue
    verdict = ""
    if target > 0:
        verdict = "ok" if median <= target else "SLOWER"
    target_text = f"{target:7.2f}" if target > 0 else " " * 7
    print(f"{program:<20} {ours:<{width}} {peer:<{peer_width}} {ours_ns:>11.0f} {median:7.2f} "
          f"{low:6.2f}-{high:<6.2f} {target_text}  {verdict}")

print()
for program, case, key in sorted({c[:3] for c in counts}):
    values = sorted(v for p, c, k, v in counts if (p, c, k) == (program, case, key))
    print(f"{program}: {case}: {key} = {statistics.median(values):.0f} (range {values[0]:.0f}-{values[-1]:.0f})")
if frame_copy:
    print(f"frame memcpy (512 x 256 x 4 bytes, {copy_source}): {frame_copy:.0f} ns")
    for mode, label in ((0, "fast kernels"), (1, "plain kernels")):
        frames = plays[mode]
        if not frames:
            print(f"showcase, {label}: no run")
            continue
        units = sorted(t / frame_copy for t in frames)
        print(f"showcase mean frame, {label}: {statistics.median(frames) / 1e6:.3f} ms = "
              f"{statistics.median(units):.0f} frame memcpys (range {units[0]:.0f}-{units[-1]:.0f}, "
              f"{len(units)} runs)")

# Threaded rows: one thread (the runs above) against every processor.
def reps_of(path):
    cases = {}
    if not os.path.exists(path):
        return cases
    with open(path) as f:
        for run in json.load(f).get("benchmarks", []):
            if run.get("run_type") == "iteration" and not run.get("error_occurred"):
                cases.setdefault(run["run_name"], []).append(ns(run))
    return cases

print()
print(f"threads: 1 against {thread_count} (medians of the repetitions; the 1-thread figures from the runs above)")
targets = {"SoftFrameMillion": "target: >= 6x faster", "presentation 3840x2160": "target: >= 400 fps"}
for program in ("scene_bench", "scale_bench"):
    many = reps_of(os.path.join(out, f"threads_bench_{program}.json"))
    for case, reps in sorted(many.items()):
        one = times.get(program, {}).get(case)
        if not one:
            continue
        a, b = statistics.median(one.values()), statistics.median(reps)
        print(f"{case:<28} 1 thread {a / 1e6:9.3f} ms ({1e9 / a:7.0f} fps)   {thread_count} threads {b / 1e6:9.3f} ms "
              f"({1e9 / b:7.0f} fps)   {a / b:5.2f}x   range {min(reps) / 1e6:.3f}-{max(reps) / 1e6:.3f} ms   "
              f"{targets.get(case, '')}")
if frame_copy and plays[0] and plays[2]:
    one, many = statistics.median(plays[0]), statistics.median(plays[2])
    units = sorted(t / frame_copy for t in plays[2])
    print(f"{'showcase mean frame':<28} 1 thread {one / 1e6:9.3f} ms = {one / frame_copy:.0f} frame memcpys   "
          f"{thread_count} threads {many / 1e6:9.3f} ms = {many / frame_copy:.0f} frame memcpys "
          f"(range {units[0]:.0f}-{units[-1]:.0f})   {one / many:5.2f}x   target: <= 40 frame memcpys")
EOF
