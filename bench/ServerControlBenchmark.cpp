// The cost of a start (startServer) and of a stop (stopServer) of the controller, run by an
// administrator of the machine whose reference already holds the right (through polkit and the
// privileged helper), against shell scripts that run the same lines as root, measured in the same
// run and reported as ratios against their target; the cost of the first grant is reported
// beside. Runs as root inside a sandbox machine only: it creates that user, starts and kills the
// real daemon and writes the machine's system folders.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/polkit-agent/ProcessAgent.h"
#include "bench/ChildRun.h"
#include "bench/ProcessList.h"
#include "bench/RatioReporter.h"
#include "bench/Timing.h"
#include "exec/ShellRunners.h"
#include "exec/auth/PolkitAuthorization.h"
#include "foundation/FileManager.h"
#include "tests/auth/AsMachineUser.h"
#include "tests/auth/ScriptedPrompt.h"
#include "tests/support/ControllerHarness.h"

namespace {

constexpr double kTarget = 1.10;

constexpr const char* kStartupItem = "/Library/StartupItems/VPN";
constexpr const char* kDaemonLog = "/var/log/ppp/vpnd.log";
constexpr const char* kRemoteAccessConfiguration =
    "/Library/Preferences/SystemConfiguration/com.apple.RemoteAccessServers.plist";

// The daemon's processes as the kernel lists them: `live` counts those not yet ended, `listed`
// also the ended ones that their parent has not reaped yet.
struct DaemonProcesses {
    int live = 0;
    int listed = 0;
};

DaemonProcesses daemonProcesses() {
    DaemonProcesses found;
    for (const bench::ListedProcess& process : bench::listedProcesses()) {
        if (process.name != "vpnd") continue;
        ++found.listed;
        if (!process.ended) ++found.live;
    }
    return found;
}

// Waits a little for the daemon's processes to settle to `expected` live ones and no ended one
// (the daemon's launching process ends after it, a killed one is reaped by the machine's init), so
// that every measurement starts from the same process list. Answers what it saw last.
DaemonProcesses settledDaemonProcesses(int expected) {
    DaemonProcesses found;
    for (int tries = 0; tries < 200; ++tries) {
        found = daemonProcesses();
        if (found.live == expected && found.listed == expected) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return found;
}

// A way to start and stop the server; each call answers the seconds it took.
struct ServerSwitch {
    virtual ~ServerSwitch() = default;
    virtual double start() = 0;
    virtual double stop() = 0;
    // What the last stop reported to the user, if anything.
    virtual std::string complaint() const { return {}; }
};

const authtest::MachineUser kAdministrator{"benchadmin", "bench pass 1"};

// The controller over headless controls, as the window's start/stop control drives it, with the
// application's polkit authorization and a dialog that answers the administrator's password.
class Controller {
  public:
    Controller() : harness_(authorization_, QUILLON_BUNDLE_CONTENTS) {
        prompt_.answers = {
            toolkit::AdministratorCredentials{kAdministrator.name, kAdministrator.password}};
        harness_.createAuthorization();
    }

    // The first administrator run, which asks and starts the helper, and a second one through
    // the right it granted: the seconds of each.
    std::pair<double, double> grant() {
        exec::OSStatus status = 0;
        const auto run = [&] {
            return bench::secondsOf([&] {
                exec::runShellLineWithPrivileges(
                    authorization_, harness_.controller.myAuthorizationRef, ":", status);
            });
        };
        const double first = run();
        if (status != exec::errAuthorizationSuccess || prompt_.asks != 1) {
            throw std::runtime_error("the administrator right was not granted");
        }
        return {first, run()};
    }

    // Saves a valid form once, so that the daemon finds its configuration and account files.
    void installConfiguration() {
        harness_.fill(testsupport::validSettingsForm());
        harness_.controller.saveConfig(nullptr);
        if (!harness_.alerts.shown().empty() ||
            !foundation::fileExistsAtPath(kRemoteAccessConfiguration)) {
            throw std::runtime_error("the configuration was not saved");
        }
    }

    double start() {
        return bench::secondsOf([this] { harness_.controller.startServer(); });
    }
    // The seconds of the stop, and the alert it showed, if any.
    std::pair<double, std::string> stop() {
        const std::size_t before = harness_.alerts.shown().size();
        const double seconds = bench::secondsOf([this] { harness_.controller.stopServer(); });
        const auto& shown = harness_.alerts.shown();
        return {seconds, shown.size() > before ? shown.back().message : std::string()};
    }

    bool askedAgain() const { return prompt_.asks != 1; }
    std::string resourcePath() const { return harness_.bundle.resourcePath(); }

  private:
    authtest::ScriptedPrompt prompt_;
    polkitagent::ProcessAgent agent_{
        prompt_, polkitagent::waitUntilReadableWithGlib, [](const std::string& why) {
            throw std::runtime_error("no administrator rights: " + why);
        }};
    exec::PolkitAuthorization authorization_{agent_};
    testsupport::ControllerHarness harness_;
};

// One line on a descriptor, and the line read back.
void sendLine(int fd, const std::string& line) {
    const std::string text = line + "\n";
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("the controller's process has gone");
    }
}

// nullopt once the other side has closed.
std::optional<std::string> nextLine(int fd) {
    std::string line;
    char c;
    while (::read(fd, &c, 1) == 1) {
        if (c == '\n') return line;
        line += c;
    }
    return std::nullopt;
}

std::string receiveLine(int fd) {
    auto line = nextLine(fd);
    if (!line) throw std::runtime_error("the controller's process has gone");
    return *line;
}

// The controller in a process of the administrator's own, told "start" and "stop" by this (root)
// process, which checks the outcome of each and runs the baseline.
class ControllerSwitch final : public ServerSwitch {
  public:
    ControllerSwitch() {
        if (!authtest::addMachineUser(kAdministrator, true)) {
            throw std::runtime_error("cannot add the administrator " + kAdministrator.name);
        }
        int orders[2];
        int answers[2];
        if (::pipe2(orders, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0) {
            throw std::runtime_error("no pipe");
        }
        process_ = ::fork();
        if (process_ == 0) {
            ::close(orders[1]);
            ::close(answers[0]);
            if (authtest::becomeMachineUser(kAdministrator.name)) serve(orders[0], answers[1]);
            ::_exit(0);
        }
        ::close(orders[0]);
        ::close(answers[1]);
        orders_ = orders[1];
        answers_ = answers[0];
        if (process_ < 0) throw std::runtime_error("cannot start the controller's process");
        const std::string granted = receiveLine(answers_);
        std::sscanf(granted.c_str(), "%lf %lf", &firstGrant_, &laterRun_);
        resourcePath_ = receiveLine(answers_);
    }
    ~ControllerSwitch() override {
        ::close(orders_);
        ::close(answers_);
        if (process_ > 0) ::waitpid(process_, nullptr, 0);
    }
    ControllerSwitch(const ControllerSwitch&) = delete;
    ControllerSwitch& operator=(const ControllerSwitch&) = delete;

    double start() override {
        sendLine(orders_, "start");
        return std::stod(receiveLine(answers_));
    }
    double stop() override {
        sendLine(orders_, "stop");
        const double seconds = std::stod(receiveLine(answers_));
        complaint_ = receiveLine(answers_);
        return seconds;
    }
    std::string complaint() const override { return complaint_; }

    const std::string& resourcePath() const { return resourcePath_; }
    double firstGrant() const { return firstGrant_; }
    double laterRun() const { return laterRun_; }

  private:
    // Runs in the administrator's process: one answer line (two for a stop) per order, until
    // the orders end.
    static void serve(int orders, int answers) {
        const auto answer = [answers](const std::string& line) { sendLine(answers, line); };
        try {
            Controller controller;
            const auto [first, later] = controller.grant();
            answer(std::to_string(first) + " " + std::to_string(later));
            controller.installConfiguration();
            answer(controller.resourcePath());
            while (const auto order = nextLine(orders)) {
                if (*order == "start") {
                    answer(std::to_string(controller.start()));
                } else {
                    const auto [seconds, complaint] = controller.stop();
                    answer(std::to_string(seconds));
                    answer(controller.askedAgain() ? "the dialog was shown again" : complaint);
                }
            }
        } catch (const std::exception& error) {
            std::fprintf(stderr, "server control benchmark, as %s: %s\n",
                         kAdministrator.name.c_str(), error.what());
        }
    }

    pid_t process_ = -1;
    int orders_ = -1;
    int answers_ = -1;
    std::string resourcePath_;
    std::string complaint_;
    double firstGrant_ = 0;
    double laterRun_ = 0;
};

// The same lines from a shell script, each through its own "/bin/sh -c".
class ScriptSwitch final : public ServerSwitch {
  public:
    explicit ScriptSwitch(const std::string& resourcePath) : resourcePath_(resourcePath) {}

    double start() override {
        return bench::runToExit({"/bin/sh", QUILLON_BENCH_DIR "/start-server.sh", resourcePath_})
            .secondsToEndOfOutput;
    }
    double stop() override {
        return bench::runToExit({"/bin/sh", QUILLON_BENCH_DIR "/stop-server.sh"})
            .secondsToEndOfOutput;
    }

  private:
    std::string resourcePath_;
};

void expectDaemonProcesses(int expected, const std::string& when) {
    const DaemonProcesses found = settledDaemonProcesses(expected);
    if (found.live != expected || found.listed != expected) {
        throw std::runtime_error(when + ", " + std::to_string(found.live) +
                                 " daemon process(es) run and " +
                                 std::to_string(found.listed - found.live) + " ended one(s) wait");
    }
}

// Throws unless the daemon runs once and the startup item and the log are in place.
void expectStarted() {
    expectDaemonProcesses(1, "after the start");
    if (!foundation::fileExistsAtPath(kStartupItem) || !foundation::fileExistsAtPath(kDaemonLog)) {
        throw std::runtime_error("after the start, the startup item or the log is missing");
    }
}

// Throws unless the daemon is gone and the startup item removed. A stop's own re-check may still
// find the killed daemon before the machine's init has reaped it; that stop keeps the log (and
// the controller shows its alert). Answers whether that happened, after putting the log away so
// that the next start runs the same lines.
bool expectStoppedAndTellRacedRecheck(const ServerSwitch& server) {
    expectDaemonProcesses(0, "after the stop");
    if (foundation::fileExistsAtPath(kStartupItem)) {
        throw std::runtime_error("after the stop, the startup item is left");
    }
    const bool logLeft = foundation::fileExistsAtPath(kDaemonLog);
    const std::string complaint = server.complaint();
    if (!logLeft && !complaint.empty()) {
        throw std::runtime_error("after a stop that removed the log, the alert \"" + complaint +
                                 "\"");
    }
    if (logLeft) std::filesystem::remove(kDaemonLog);
    return logLeft;
}

enum class Timed { start, stop };

// Each iteration a whole start and stop, each checked; only the `timed` half counts. The counter
// is the number of stops whose re-check still saw the killed daemon.
void startAndStop(benchmark::State& state, ServerSwitch* server, Timed timed) {
    int racedRechecks = 0;
    for (auto _ : state) {
        try {
            const double started = server->start();
            expectStarted();
            const double stopped = server->stop();
            racedRechecks += expectStoppedAndTellRacedRecheck(*server) ? 1 : 0;
            state.SetIterationTime(timed == Timed::start ? started : stopped);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
    }
    state.counters["raced_rechecks"] = racedRechecks;
}

// Refuses to run anywhere but in a sandbox machine that has no daemon running yet.
void expectFreshMachine() {
    if (::geteuid() != 0) throw std::runtime_error("this benchmark runs as root");
    if (!foundation::fileExistsAtPath("/Library/StartupItems")) {
        throw std::runtime_error("this benchmark runs inside a sandbox machine only");
    }
    if (daemonProcesses().listed != 0 || foundation::fileExistsAtPath(kStartupItem)) {
        throw std::runtime_error("the machine's server is already started");
    }
}

struct Case {
    const char* name;
    ServerSwitch& server;
    Timed timed;
};

int benchmarkAgainstScript(int& argc, char** argv, ControllerSwitch& controller,
                           ScriptSwitch& script) {
    std::printf("first grant (dialog, PAM, pkexec, helper): %.1f ms; a run once granted: %.1f ms\n",
                controller.firstGrant() * 1000, controller.laterRun() * 1000);
    const Case cases[] = {
        {"server_start/controller", controller, Timed::start},
        {"server_start/script", script, Timed::start},
        {"server_stop/controller", controller, Timed::stop},
        {"server_stop/script", script, Timed::stop},
    };
    for (const Case& each : cases) {
        benchmark::RegisterBenchmark(each.name, startAndStop, &each.server, each.timed)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10);
    }
    bench::RatioReporter reporter;
    if (!bench::runBenchmarks(argc, argv, reporter)) return EXIT_FAILURE;

    std::printf("\n");
    for (const char* what : {"server_start", "server_stop"}) {
        const auto* measured = reporter.figures(std::string(what) + "/controller");
        const auto* baseline = reporter.figures(std::string(what) + "/script");
        if (measured == nullptr || baseline == nullptr) {
            std::fprintf(stderr, "server control benchmark: %s did not run to its end\n", what);
            return EXIT_FAILURE;
        }
        bench::printRatio(what, measured->time, baseline->time, "ms", kTarget);
    }
    return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        expectFreshMachine();
        ControllerSwitch controller;
        ScriptSwitch script(controller.resourcePath());
        return benchmarkAgainstScript(argc, argv, controller, script);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "server control benchmark: %s\n", error.what());
        return EXIT_FAILURE;
    }
}
