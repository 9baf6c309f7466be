// Launch to first frame and peak memory of the application against its baseline, measured in the
// same run and reported as ratios against their targets: a minimal Qt Widgets window that runs the
// daemon query before its first frame, as every launch of the application must. Beside it the
// ratio against the minimal window alone, the daemon query alone, and what loading the window
// layout at run time costs (the layout loaded and shown alone, against the same layout compiled
// in).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/controller/DaemonQuery.h"
#include "bench/ChildRun.h"
#include "bench/RatioReporter.h"

extern char** environ;

namespace {

constexpr double kLaunchTimeTarget = 1.3;
constexpr double kPeakMemoryTarget = 1.2;

// A private configuration folder in which the donation reminder is already answered, so that
// both programs go straight to their window.
class LaunchEnvironment {
  public:
    LaunchEnvironment() {
        char pattern[] = "/tmp/quillon-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        folder_ = pattern;
        std::filesystem::create_directories(folder_ / "VPN Quillon");
        std::ofstream(folder_ / "VPN Quillon" / "VPN Quillon.conf") << "[General]\ndonated=true\n";

        for (char** variable = environ; *variable != nullptr; ++variable) {
            variables_.emplace_back(*variable);
        }
        variables_.emplace_back("QT_QPA_PLATFORM=offscreen");
        variables_.emplace_back("QUILLON_FIRST_FRAME_EXIT=1");
        variables_.emplace_back("XDG_CONFIG_HOME=" + folder_.string());
        variables_.emplace_back("XDG_RUNTIME_DIR=" + folder_.string());
        for (std::string& variable : variables_) pointers_.push_back(variable.data());
        pointers_.push_back(nullptr);
    }
    ~LaunchEnvironment() { std::filesystem::remove_all(folder_); }

    char** variables() { return pointers_.data(); }

  private:
    std::filesystem::path folder_;
    std::vector<std::string> variables_;
    std::vector<char*> pointers_;
};

LaunchEnvironment& launchEnvironment() {
    static LaunchEnvironment environment;
    return environment;
}

// Each iteration one run of `command`; the counter is the run's peak resident memory.
void runsToExit(benchmark::State& state, const std::vector<std::string>& command) {
    double peakKilobytes = 0;
    for (auto _ : state) {
        try {
            const bench::ChildRun run = bench::runToExit(command, launchEnvironment().variables());
            state.SetIterationTime(run.secondsToExit);
            peakKilobytes += static_cast<double>(run.peakResidentKilobytes);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
    }
    state.counters["peak_kB"] =
        benchmark::Counter(peakKilobytes, benchmark::Counter::kAvgIterations);
}

constexpr const char* kApplication = "launch_to_first_frame/app";
constexpr const char* kBaseline = "launch_to_first_frame/window_and_daemon_query";
constexpr const char* kMinimalWindow = "launch_to_first_frame/window_alone";
constexpr const char* kLayoutAlone = "launch_to_first_frame/layout_loaded_alone";
constexpr const char* kCompiledLayout = "launch_to_first_frame/layout_compiled_alone";
constexpr const char* kDaemonQueryAlone = "daemon_query";

void registerBenchmarks() {
    const std::pair<const char*, std::vector<std::string>> commands[] = {
        {kApplication, {QUILLON_APP_EXECUTABLE}},
        {kBaseline, {QUILLON_BASELINE_EXECUTABLE, "--daemon-query"}},
        {kMinimalWindow, {QUILLON_BASELINE_EXECUTABLE}},
        {kLayoutAlone, {QUILLON_LAYOUT_ALONE_EXECUTABLE}},
        {kCompiledLayout, {QUILLON_COMPILED_LAYOUT_EXECUTABLE}},
        {kDaemonQueryAlone, {"/bin/sh", "-c", kDaemonQuery}},
    };
    for (const auto& [name, command] : commands) {
        benchmark::RegisterBenchmark(name, runsToExit, command)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerBenchmarks();
    bench::RatioReporter reporter;
    if (!bench::runBenchmarks(argc, argv, reporter)) return EXIT_FAILURE;

    const auto* app = reporter.figures(kApplication);
    const auto* baseline = reporter.figures(kBaseline);
    if (app == nullptr || baseline == nullptr) {
        std::fprintf(stderr, "launch benchmark: the app or the baseline did not run\n");
        return EXIT_FAILURE;
    }
    std::printf("\n");
    bench::printRatio("launch to first frame", app->time, baseline->time, "ms", kLaunchTimeTarget);
    if (const auto* window = reporter.figures(kMinimalWindow)) {
        std::printf("  against the minimal window alone, %.1f ms: ratio %.2f\n", window->time,
                    app->time / window->time);
    }
    if (const auto* query = reporter.figures(kDaemonQueryAlone)) {
        std::printf("  the daemon query alone, run by the shell: %.1f ms\n", query->time);
    }
    const auto* loaded = reporter.figures(kLayoutAlone);
    const auto* compiled = reporter.figures(kCompiledLayout);
    if (loaded != nullptr && compiled != nullptr) {
        std::printf(
            "  the window layout shown alone: %.1f ms loaded at run time, %.1f ms compiled in; "
            "loading it costs %.1f ms (ratio %.2f)\n",
            loaded->time, compiled->time, loaded->time - compiled->time,
            loaded->time / compiled->time);
    }
    bench::printRatio("peak memory", app->counters.at("peak_kB") / 1024,
                      baseline->counters.at("peak_kB") / 1024, "MB", kPeakMemoryTarget);
    return EXIT_SUCCESS;
}
