// L2TP/IPSec clients connecting at once (each in a network namespace of its own, with its own
// charon, xl2tpd and pppd) to vpnd's server against the same daemons started from hand-written
// files by a script: the time until every client pings through its tunnel, the failures, and the
// server's memory per session. Beside it, one client's time to its first ping, IKEv2 (shared
// secret and EAP) against L2TP/IPSec. Runs as root in a sandbox machine on the full-kernel test
// host, where the kernel has ESP, L2TP and PPP.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/ChildRun.h"
#include "bench/RatioReporter.h"
#include "bench/ServerProcesses.h"
#include "exec/auth/DirectAuthorization.h"
#include "foundation/FileManager.h"
#include "machine/vpnd/AddressPlan.h"
#include "machine/vpnd/Hexadecimal.h"
#include "tests/support/ControllerHarness.h"

namespace {

constexpr double kTarget = 1.1;
constexpr const char* kClients = QUILLON_BENCH_DIR "/clients.sh";
constexpr const char* kByHandFolder = "/tmp/l2tp-by-hand";
constexpr const char* kByHandPids = "/tmp/l2tp-by-hand.pids";
constexpr const char* kAuthority = "/var/lib/vpnd/ca.pem";
// A range wider than the sessions' default cap, so that the plan's blocks are as large as they go.
constexpr const char* kFirstAddress = "10.0.8.10";
constexpr const char* kLastAddress = "10.0.8.250";
// The server's end of every PPP link, which the clients ping.
constexpr const char* kServerEnd = kFirstAddress;
// PPTP, L2TP and IKEv2, in the plan's order.
constexpr std::size_t kBlocks = 3;
constexpr std::size_t kL2tpBlock = 1;

// What the server needs to be run and reached, from the saved form.
struct Service {
    testsupport::SettingsForm form;
    vpnd::AddressPool l2tpAddresses;
};

Service& service() {
    static Service theService;
    return theService;
}

enum class Server { vpnd, byHand };

// Ends the server's daemons: vpnd, which ends its own, or else each of them.
void stopServer() {
    std::vector<pid_t> pids = bench::serverProcessesNamed("vpnd");
    if (pids.empty()) {
        for (const char* name : {"charon", "xl2tpd", "pppd"}) {
            for (const pid_t pid : bench::serverProcessesNamed(name)) pids.push_back(pid);
        }
    }
    bench::endAndWait(pids, SIGTERM, {"vpnd", "charon", "xl2tpd", "pptpd", "pppd"});
}

// Starts the server and returns once it serves.
void startServer(Server server) {
    if (server == Server::vpnd) {
        bench::runToExit({"/bin/sh", "-c", "/usr/sbin/vpnd &"});
        return;
    }
    const Service& served = service();
    bench::runToExit({"/bin/sh", QUILLON_BENCH_DIR "/l2tp-by-hand.sh", kByHandFolder, kByHandPids,
                      kServerEnd, vpnd::dottedQuad(served.l2tpAddresses.first),
                      vpnd::dottedQuad(served.l2tpAddresses.last()), served.form.primaryDNS,
                      served.form.sharedSecret, served.form.userName, served.form.passWord});
}

// One step of clients.sh; throws when it fails.
bench::ChildRun clients(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), kClients);
    return bench::runToExit(arguments);
}

// Runs `measure` between the joining of `count` clients and the server's start, and the server's
// stop and the clients' leaving; a failure anywhere ends the benchmark with its reason.
template <class Measure>
void servedIteration(benchmark::State& state, Server server, int count, Measure&& measure) {
    try {
        clients({"join", std::to_string(count)});
        startServer(server);
        measure();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
    try {
        stopServer();
        clients({"leave", std::to_string(count)});
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

void clientsAtOnce(benchmark::State& state, Server server, int count) {
    const Service& served = service();
    for (auto _ : state) {
        servedIteration(state, server, count, [&] {
            const auto run = clients({"connect", std::to_string(count),
                                      vpnd::hexadecimal(served.form.sharedSecret),
                                      served.form.userName, served.form.passWord, kServerEnd});
            state.SetIterationTime(run.secondsToExit);
            const long kilobytes = bench::residentKilobytesOf({"vpnd", "charon", "xl2tpd", "pppd"});
            state.counters["kB_per_session"] = static_cast<double>(kilobytes) / count;
            const auto failures = run.output.find("failures ");
            state.counters["failures"] =
                failures == std::string::npos ? count : std::stod(run.output.substr(failures + 9));
        });
        if (state.error_occurred()) break;
    }
}

// One client against vpnd: `client` is clients.sh's first-ping step without its target.
void firstPing(benchmark::State& state, std::vector<std::string> client, const char* target) {
    client.insert(client.begin(), "first-ping");
    client.push_back(target);
    for (auto _ : state) {
        servedIteration(state, Server::vpnd, 1,
                        [&] { state.SetIterationTime(clients(client).secondsToExit); });
        if (state.error_occurred()) break;
    }
}

// Saves a form whose range is wider than the sessions' cap with the application's own commands,
// and finds L2TP's block in the address plan that vpnd makes of it.
void prepare() {
    if (::geteuid() != 0 || !foundation::fileExistsAtPath("/Library/StartupItems")) {
        throw std::runtime_error("this benchmark runs as root inside a sandbox machine only");
    }
    Service& served = service();
    served.form = testsupport::validSettingsForm();
    served.form.startAddress = kFirstAddress;
    served.form.endAddress = kLastAddress;
    exec::DirectAuthorization authorization;
    testsupport::ControllerHarness harness(authorization, QUILLON_BUNDLE_CONTENTS);
    harness.createAuthorization();
    harness.fill(served.form);
    harness.controller.saveConfig(nullptr);
    const auto plan = vpnd::planAddresses(vpnd::ipv4Address(kFirstAddress, "first"),
                                          vpnd::ipv4Address(kLastAddress, "last"), kBlocks, 0);
    served.l2tpAddresses = plan.pools.at(kL2tpBlock);
    const auto largest = std::max_element(
        plan.pools.begin(), plan.pools.end(),
        [](const auto& one, const auto& other) { return one.count < other.count; });
    if (largest->count != served.l2tpAddresses.count) {
        throw std::runtime_error("L2TP's block is not the plan's largest");
    }
}

void registerCase(const std::string& name, int repetitions, auto&& run) {
    benchmark::RegisterBenchmark(name.c_str(), run)
        ->UseManualTime()
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->Repetitions(repetitions);
}

std::string clientsCase(int count, const char* server) {
    return "clients_at_once_" + std::to_string(count) + "/" + server;
}

// Under software emulation on 2 vCPUs the whole run takes about 17 minutes, 6 of them for the
// largest crowd's pair.
struct Crowd {
    int count;
    int repetitions;
};

}  // namespace

int main(int argc, char** argv) {
    try {
        prepare();
        const Service& served = service();
        const int largest = static_cast<int>(served.l2tpAddresses.count);
        const std::vector<Crowd> crowds = {{1, 3}, {8, 1}, {32, 1}, {largest, 1}};
        for (const Crowd& crowd : crowds) {
            registerCase(clientsCase(crowd.count, "vpnd"), crowd.repetitions,
                         [count = crowd.count](benchmark::State& state) {
                             clientsAtOnce(state, Server::vpnd, count);
                         });
            registerCase(clientsCase(crowd.count, "by_hand"), crowd.repetitions,
                         [count = crowd.count](benchmark::State& state) {
                             clientsAtOnce(state, Server::byHand, count);
                         });
        }
        const std::string secret = vpnd::hexadecimal(served.form.sharedSecret);
        const std::vector<std::pair<std::string, std::vector<std::string>>> firstPings = {
            {"first_ping/ikev2_psk", {"ikev2", "psk", secret}},
            {"first_ping/ikev2_eap",
             {"ikev2", "eap", served.form.userName, vpnd::hexadecimal(served.form.passWord),
              kAuthority}},
            {"first_ping/l2tp_ipsec",
             {"l2tp-ipsec", secret, served.form.userName, served.form.passWord}},
        };
        for (const auto& [name, client] : firstPings) {
            // IKEv2 pings the server's own address from its virtual one, L2TP its end of the link.
            const char* target = client[0] == "ikev2" ? "192.0.2.1" : kServerEnd;
            registerCase(name, 3, [client, target](benchmark::State& state) {
                firstPing(state, client, target);
            });
        }

        bench::RatioReporter reporter;
        if (!bench::runBenchmarks(argc, argv, reporter)) return EXIT_FAILURE;
        std::printf("\n");
        bool complete = true;
        for (const Crowd& crowd : crowds) {
            const auto* measured = reporter.figures(clientsCase(crowd.count, "vpnd"));
            const auto* baseline = reporter.figures(clientsCase(crowd.count, "by_hand"));
            if (measured == nullptr || baseline == nullptr) {
                std::printf("%d clients at once: a case did not run to its end\n", crowd.count);
                complete = false;
                continue;
            }
            const std::string what = std::to_string(crowd.count) + " clients, all pinging";
            bench::printRatio(what.c_str(), measured->time, baseline->time, "s ", kTarget);
            const std::string memory = std::to_string(crowd.count) + " clients, kB/session";
            bench::printRatio(memory.c_str(), measured->counters.at("kB_per_session"),
                              baseline->counters.at("kB_per_session"), "kB", kTarget);
            std::printf("%-24s %8.0f by vpnd, %.0f by hand (median of the repetitions)\n",
                        (std::to_string(crowd.count) + " clients, failures").c_str(),
                        measured->counters.at("failures"), baseline->counters.at("failures"));
        }
        // What one more session costs, the fixed part (vpnd, the daemons at rest) left out.
        const auto addedSession = [&](const char* server) {
            const auto* fewest = reporter.figures(clientsCase(crowds.front().count, server));
            const auto* most = reporter.figures(clientsCase(crowds.back().count, server));
            if (fewest == nullptr || most == nullptr) return 0.0;
            return (most->counters.at("kB_per_session") * crowds.back().count -
                    fewest->counters.at("kB_per_session") * crowds.front().count) /
                   (crowds.back().count - crowds.front().count);
        };
        if (addedSession("vpnd") > 0 && addedSession("by_hand") > 0) {
            bench::printRatio("each added session", addedSession("vpnd"), addedSession("by_hand"),
                              "kB", kTarget);
        }
        const auto* l2tp = reporter.figures("first_ping/l2tp_ipsec");
        for (const char* ikev2 : {"first_ping/ikev2_psk", "first_ping/ikev2_eap"}) {
            const auto* measured = reporter.figures(ikev2);
            if (measured == nullptr || l2tp == nullptr) {
                std::printf("%s: a case did not run to its end\n", ikev2);
                complete = false;
                continue;
            }
            std::printf("%-24s %8.2f s  against L2TP/IPSec's %8.2f s   ratio %.2f\n", ikev2,
                        measured->time, l2tp->time, measured->time / l2tp->time);
        }
        return complete ? EXIT_SUCCESS : EXIT_FAILURE;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "connections benchmark: %s\n", error.what());
        return EXIT_FAILURE;
    }
}
