/*
 * Passes results on to the console reporter while keeping one set of figures per function name,
 * which callers look up after runBenchmarks and hand to printRatio.
 */
#include "bench/RatioReporter.h"

#include <unistd.h>

#include <cstdio>

namespace bench {

RatioReporter::RatioReporter()
    : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        // With repetitions, only the median passes; the single runs and other aggregates share its
        // function name and would overwrite it.
        if (run.error_occurred || !(single || run.aggregate_name == "median")) continue;
        Figures& figures = figures_[run.run_name.function_name];
        // Time per iteration in the run's own unit, so two figures compare only if registered with
        // the same unit.
        figures.time = run.GetAdjustedRealTime();
        for (const auto& [name, counter] : run.counters) figures.counters[name] = counter.value;
    }
}

const RatioReporter::Figures* RatioReporter::figures(const std::string& name) const {
    const auto found = figures_.find(name);
    return found != figures_.end() ? &found->second : nullptr;
}

bool printRatio(const char* what, double measured, double baseline, const char* unit,
                double target) {
    const double ratio = measured / baseline;
    const bool met = ratio <= target;
    std::printf("%-24s %8.2f %s against %8.2f %s   ratio %.2f   target <= %.2f   %s\n", what,
                measured, unit, baseline, unit, ratio, target, met ? "met" : "MISSED");
    return met;
}

bool runBenchmarks(int& argc, char** argv, RatioReporter& reporter) {
    // Initialize takes the flags it knows out of argv and lowers argc, so the check after it sees
    // only leftovers.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}

}  // namespace bench
