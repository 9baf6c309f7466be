// The figures of a benchmark run kept for the ratios against a baseline, and the ratio lines.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// Prints the usual console report and keeps, for each benchmark, the median of its repetitions
// (or its only run): its time and its counters.
class RatioReporter final : public benchmark::ConsoleReporter {
  public:
    struct Figures {
        double time;
        std::map<std::string, double> counters;
    };

    // In colour only on a terminal.
    RatioReporter();

    void ReportRuns(const std::vector<Run>& runs) override;

    // nullptr when the benchmark did not run or failed.
    const Figures* figures(const std::string& name) const;

  private:
    std::map<std::string, Figures> figures_;
};

// One line: `what`, the measured figure against its baseline, their ratio, the target and whether
// it is met. True when it is.
bool printRatio(const char* what, double measured, double baseline, const char* unit,
                double target);

// Runs the benchmarks named on the command line into `reporter`. False when the arguments are
// not understood.
bool runBenchmarks(int& argc, char** argv, RatioReporter& reporter);

}  // namespace bench
