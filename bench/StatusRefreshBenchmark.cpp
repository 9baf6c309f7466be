// The cost of a refresh of the status display (setState) against one bare run of the daemon query
// it makes, measured in the same run and reported as a ratio against its target. Meant to run
// inside a sandbox machine, where the process list is the machine's own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/controller/DaemonQuery.h"
#include "bench/ChildRun.h"
#include "bench/RatioReporter.h"
#include "bench/Timing.h"
#include "exec/auth/DirectAuthorization.h"
#include "tests/support/ControllerHarness.h"

namespace {

constexpr double kTarget = 1.05;

constexpr const char* kRefresh = "status_refresh/setState";
constexpr const char* kQuery = "status_refresh/daemon_query";

const std::vector<std::string> kQueryCommand{"/bin/sh", "-c", kDaemonQuery};

void refreshes(benchmark::State& state, testsupport::ControllerHarness* harness) {
    for (auto _ : state) {
        state.SetIterationTime(bench::secondsOf([harness] { harness->controller.setState(); }));
    }
    const bool running = !bench::runToExit(kQueryCommand).output.empty();
    if (harness->layout.statusText.stringValue() != (running ? "Started" : "Stopped")) {
        state.SkipWithError("the refresh does not show what the daemon query finds");
    }
}

void queries(benchmark::State& state) {
    for (auto _ : state) {
        try {
            state.SetIterationTime(bench::runToExit(kQueryCommand).secondsToEndOfOutput);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    exec::DirectAuthorization authorization;
    testsupport::ControllerHarness harness(authorization, QUILLON_BUNDLE_CONTENTS);
    harness.createAuthorization();

    for (auto* registered : {benchmark::RegisterBenchmark(kRefresh, refreshes, &harness),
                             benchmark::RegisterBenchmark(kQuery, queries)}) {
        registered->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
    }
    bench::RatioReporter reporter;
    if (!bench::runBenchmarks(argc, argv, reporter)) return EXIT_FAILURE;

    const auto* refresh = reporter.figures(kRefresh);
    const auto* query = reporter.figures(kQuery);
    if (refresh == nullptr || query == nullptr) {
        std::fprintf(stderr, "status refresh benchmark: a benchmark did not run to its end\n");
        return EXIT_FAILURE;
    }
    std::printf("\n");
    bench::printRatio("status refresh", refresh->time, query->time, "ms", kTarget);
    std::printf("  the machine's daemon is %s\n",
                harness.layout.statusText.stringValue() == "Started" ? "running" : "stopped");
    return EXIT_SUCCESS;
}
