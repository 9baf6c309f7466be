// Launch to first frame and peak memory of the application against a minimal Qt Widgets window,
// measured in the same run and reported as ratios against their targets; beside them the daemon
// query alone, which every launch runs before the window shows.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/controller/DaemonQuery.h"

extern char** environ;

namespace {

constexpr double kLaunchTimeTarget = 1.3;
constexpr double kPeakMemoryTarget = 1.2;

struct Launch {
    double seconds;
    long peakResidentKilobytes;
};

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

// From the start of the process to its exit; a window program exits right after its first frame.
Launch runToExit(std::vector<std::string> command) {
    std::vector<char*> arguments;
    for (std::string& argument : command) arguments.push_back(argument.data());
    arguments.push_back(nullptr);
    const char* program = arguments.front();
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (::posix_spawn(&child, program, nullptr, nullptr, arguments.data(),
                      launchEnvironment().variables()) != 0) {
        throw std::runtime_error(std::string("cannot start ") + program);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child) throw std::runtime_error("wait4 failed");
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(std::string(program) + " did not exit cleanly");
    }
    return {elapsed.count(), usage.ru_maxrss};
}

// Each iteration one run of `command`; the counter is the run's peak resident memory.
void runsToExit(benchmark::State& state, const std::vector<std::string>& command) {
    double peakKilobytes = 0;
    for (auto _ : state) {
        try {
            const Launch launch = runToExit(command);
            state.SetIterationTime(launch.seconds);
            peakKilobytes += static_cast<double>(launch.peakResidentKilobytes);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
    }
    state.counters["peak_kB"] =
        benchmark::Counter(peakKilobytes, benchmark::Counter::kAvgIterations);
}

constexpr const char* kApplication = "launch_to_first_frame/app";
constexpr const char* kBaseline = "launch_to_first_frame/baseline";
constexpr const char* kDaemonQueryAlone = "daemon_query";

void registerBenchmarks() {
    const std::pair<const char*, std::vector<std::string>> commands[] = {
        {kApplication, {QUILLON_APP_EXECUTABLE}},
        {kBaseline, {QUILLON_BASELINE_EXECUTABLE}},
        {kDaemonQueryAlone, {"/bin/sh", "-c", kDaemonQuery}},
    };
    for (const auto& [name, command] : commands) {
        benchmark::RegisterBenchmark(name, runsToExit, command)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
}

// Keeps the median of each benchmark's repetitions (or its only run) for the ratios.
class RatioReporter final : public benchmark::ConsoleReporter {
  public:
    struct Figures {
        double time;
        double peakKilobytes;
    };

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (run.error_occurred || !(single || run.aggregate_name == "median")) continue;
            const auto peak = run.counters.find("peak_kB");
            figures_[run.run_name.function_name] = {
                run.GetAdjustedRealTime(), peak != run.counters.end() ? peak->second.value : 0};
        }
    }

    const Figures* figures(const std::string& name) const {
        const auto found = figures_.find(name);
        return found != figures_.end() ? &found->second : nullptr;
    }

  private:
    std::map<std::string, Figures> figures_;
};

void printRatio(const char* what, double app, double baseline, const char* unit, double target) {
    const double ratio = app / baseline;
    std::printf("%-22s app %8.1f %s   baseline %8.1f %s   ratio %.2f   target <= %.1f   %s\n", what,
                app, unit, baseline, unit, ratio, target, ratio <= target ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return EXIT_FAILURE;
    registerBenchmarks();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto* app = reporter.figures(kApplication);
    const auto* baseline = reporter.figures(kBaseline);
    if (app == nullptr || baseline == nullptr) {
        std::fprintf(stderr, "launch benchmark: the app or the baseline did not run\n");
        return EXIT_FAILURE;
    }
    std::printf("\n");
    printRatio("launch to first frame", app->time, baseline->time, "ms", kLaunchTimeTarget);
    if (const auto* query = reporter.figures(kDaemonQueryAlone)) {
        std::printf(
            "  of which the daemon query of the status display, %.1f ms alone: "
            "without it the ratio would be %.2f\n",
            query->time, (app->time - query->time) / baseline->time);
    }
    printRatio("peak memory", app->peakKilobytes / 1024, baseline->peakKilobytes / 1024, "MB",
               kPeakMemoryTarget);
    return EXIT_SUCCESS;
}
