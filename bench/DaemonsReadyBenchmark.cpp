// vpnd's start until all its daemons are ready (the application's "/usr/sbin/vpnd &" returns
// then) against a shell script that starts the same daemons from the same generated files, and
// vpnd's own memory beside theirs. Runs as root inside a sandbox machine only, after the
// application has saved a valid form there.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/ChildRun.h"
#include "bench/RatioReporter.h"
#include "bench/ServerProcesses.h"
#include "exec/auth/DirectAuthorization.h"
#include "foundation/FileManager.h"
#include "tests/support/ControllerHarness.h"

namespace {

constexpr double kTarget = 1.2;
constexpr const char* kFiles = "/tmp/daemons-ready-files";
constexpr const char* kPids = "/tmp/daemons-ready-pids";

// Ends the daemons that each start brings up.
void endAndWait(const std::vector<pid_t>& pids, int signal) {
    bench::endAndWait(pids, signal, {"vpnd", "charon", "xl2tpd", "pptpd"});
}

// The one vpnd that serves, once the starting process (which ends just after its output) is gone.
std::vector<pid_t> servingDaemon() {
    std::vector<pid_t> daemons = bench::serverProcessesNamed("vpnd");
    for (int tries = 0; tries < 200 && daemons.size() > 1; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        daemons = bench::serverProcessesNamed("vpnd");
    }
    return daemons;
}

void readyByVpnd(benchmark::State& state) {
    for (auto _ : state) {
        const auto run = bench::runToExit({"/bin/sh", "-c", "/usr/sbin/vpnd &"});
        state.SetIterationTime(run.secondsToEndOfOutput);
        const auto daemons = servingDaemon();
        if (daemons.size() != 1) {
            endAndWait(daemons, SIGTERM);
            state.SkipWithError("not exactly one vpnd runs once its start ended");
            break;
        }
        state.counters["vpnd_kB"] = static_cast<double>(bench::residentKilobytes(daemons[0]));
        for (const char* name : {"charon", "xl2tpd", "pptpd"}) {
            for (const pid_t pid : bench::serverProcessesNamed(name)) {
                state.counters[std::string(name) + "_kB"] =
                    static_cast<double>(bench::residentKilobytes(pid));
            }
        }
        endAndWait(daemons, SIGTERM);
    }
}

void readyByScript(benchmark::State& state) {
    for (auto _ : state) {
        const auto run =
            bench::runToExit({"/bin/sh", QUILLON_BENCH_DIR "/start-daemons.sh", kFiles, kPids});
        state.SetIterationTime(run.secondsToEndOfOutput);
        std::ifstream listed(kPids);
        std::vector<pid_t> pids;
        for (pid_t pid = 0; listed >> pid;) pids.push_back(pid);
        endAndWait(pids, SIGTERM);
    }
}

// Saves a valid form with the application's own commands, then lets vpnd generate its files
// once and keeps a copy of them for the script.
void prepare() {
    if (::geteuid() != 0 || !foundation::fileExistsAtPath("/Library/StartupItems")) {
        throw std::runtime_error("this benchmark runs as root inside a sandbox machine only");
    }
    exec::DirectAuthorization authorization;
    testsupport::ControllerHarness harness(authorization, QUILLON_BUNDLE_CONTENTS);
    harness.createAuthorization();
    harness.fill(testsupport::validSettingsForm());
    harness.controller.saveConfig(nullptr);
    bench::runToExit({"/bin/sh", "-c", "/usr/sbin/vpnd &"});
    std::filesystem::remove_all(kFiles);
    // cp, as the folder holds FIFOs.
    bench::runToExit({"/bin/cp", "-a", "/var/run/vpnd", kFiles});
    endAndWait(bench::serverProcessesNamed("vpnd"), SIGTERM);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        prepare();
        benchmark::RegisterBenchmark("daemons_ready/vpnd", readyByVpnd)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10);
        benchmark::RegisterBenchmark("daemons_ready/script", readyByScript)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10);
        bench::RatioReporter reporter;
        if (!bench::runBenchmarks(argc, argv, reporter)) return EXIT_FAILURE;
        const auto* measured = reporter.figures("daemons_ready/vpnd");
        const auto* baseline = reporter.figures("daemons_ready/script");
        if (measured == nullptr || baseline == nullptr) {
            std::fprintf(stderr, "daemons-ready benchmark: a case did not run to its end\n");
            return EXIT_FAILURE;
        }
        std::printf("\n");
        bench::printRatio("daemons_ready", measured->time, baseline->time, "ms", kTarget);
        for (const auto& [name, kilobytes] : measured->counters) {
            std::printf("resident memory %-10s %8.0f kB\n", name.c_str(), kilobytes);
        }
        return EXIT_SUCCESS;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "daemons-ready benchmark: %s\n", error.what());
        return EXIT_FAILURE;
    }
}
