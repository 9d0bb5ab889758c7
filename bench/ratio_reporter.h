#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

// Keeps the console table and remembers every run's time per iteration (the
// median when repetitions are asked for), so a program can print ratios of
// its cases against their peers measured in the same run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times[name] = run.GetAdjustedRealTime();
        medians.insert(name);
      } else if (run.run_type == Run::RT_Iteration && !medians.count(name)) {
        times[name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  std::map<std::string, double> times;
  std::set<std::string> medians;
};

// Names a pair (ours, peer) in the run's context, where scripts/bench.sh
// finds it: key "ratio NN", value "ours<TAB>peer<TAB>target" (target 0: the
// ratio is shown only).
inline void DeclareRatio(const std::string& ours, const std::string& peer, double target) {
  static int count = 0;
  char key[16];
  std::snprintf(key, sizeof key, "ratio %02d", count++);
  char value[32];
  std::snprintf(value, sizeof value, "%.2f", target);
  benchmark::AddCustomContext(key, ours + "\t" + peer + "\t" + value);
}

// The defaults of the benchmark programs that compare with a peer: five
// repetitions, the cases interleaved in random order, so that verdicts read
// medians rather than one noisy run. Flags given on the command line come
// after them and win.
inline std::vector<char*> WithRepeatedDefaults(int argc, char** argv) {
  static char repetitions[] = "--benchmark_repetitions=5";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char minTime[] = "--benchmark_min_time=0.2";
  std::vector<char*> args = {argv[0], repetitions, interleave, minTime};
  args.insert(args.end(), argv + 1, argv + argc);
  args.push_back(nullptr);
  return args;
}
