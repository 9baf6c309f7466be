#include "machine/vpnd/ServeVpn.h"

#include <sys/stat.h>
#include <sysexits.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "machine/vpnd/AuthenticationDumps.h"
#include "machine/vpnd/ConfigurationError.h"
#include "machine/vpnd/DnsName.h"
#include "machine/vpnd/HostChanges.h"
#include "machine/vpnd/Ikev2Setup.h"
#include "machine/vpnd/IpsecLeftovers.h"
#include "machine/vpnd/KernelSupport.h"
#include "machine/vpnd/L2tpIpsecPeers.h"
#include "machine/vpnd/ListeningPorts.h"
#include "machine/vpnd/LiveSessions.h"
#include "machine/vpnd/LocalSubnets.h"
#include "machine/vpnd/PortHolder.h"
#include "machine/vpnd/ServerMarks.h"
#include "machine/vpnd/ServingPlan.h"
#include "machine/vpnd/SessionLines.h"
#include "machine/vpnd/ShortCommand.h"
#include "machine/vpnd/Supervisor.h"
#include "machine/vpnd/SyslogCapture.h"
#include "machine/vpnd/UnauthenticatedLineLimit.h"

namespace vpnd {

namespace {

// How long the daemons may take to become ready, counted again each time one more is: a cold start
// on a slow machine (charon reading its plugins) is slow, not failed.
constexpr int kReadyPatienceMilliseconds = 60000;
constexpr int kPortFreeingRounds = 100;
constexpr useconds_t kPortFreeingPauseMicroseconds = 20000;
constexpr const char* kNamedConf = "/usr/local/vpndns/etc/named.conf";
// How long pptpd waits for a new connection's first packet (its default is 10 s; its stimeout in
// pptpd.conf is not read). It waits before it accepts the next connection, so an idle one holds
// up every newcomer for that long; a client sends that packet at once.
constexpr int kPptpFirstPacketSeconds = 3;

struct Port {
    Transport transport;
    int number;
    const char* what;
};

constexpr Port kIke{Transport::udp, 500, "IKE"};
constexpr Port kIkeBehindNat{Transport::udp, 4500, "IKE with NAT traversal"};
constexpr Port kL2tp{Transport::udp, 1701, "L2TP"};
constexpr Port kPptp{Transport::tcp, 1723, "PPTP"};
constexpr Port kDnsOverUdp{Transport::udp, 53, "DNS"};
constexpr Port kDnsOverTcp{Transport::tcp, 53, "DNS"};

bool exists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

bool servesL2tp(const std::vector<ServicePlan>& plans) {
    return std::any_of(plans.begin(), plans.end(),
                       [](const ServicePlan& plan) { return plan.isL2tp(); });
}

bool servesPptp(const std::vector<ServicePlan>& plans) {
    return std::any_of(plans.begin(), plans.end(),
                       [](const ServicePlan& plan) { return !plan.isL2tp(); });
}

// A port may still be held for a moment by a killed daemon's children, which end with it.
void refuseTakenPorts(const std::vector<Port>& ports) {
    const auto taken = [](const Port& port) { return isPortTaken(port.transport, port.number); };
    for (int round = 0;
         round < kPortFreeingRounds && std::any_of(ports.begin(), ports.end(), taken); ++round) {
        ::usleep(kPortFreeingPauseMicroseconds);
    }
    for (const Port& port : ports) {
        const std::string holders = portHolders(port.transport, port.number);
        if (!holders.empty()) {
            throw std::runtime_error(std::string(port.transport == Transport::udp ? "UDP" : "TCP") +
                                     " port " + std::to_string(port.number) + " (" + port.what +
                                     ") is already taken by " + holders);
        }
    }
}

void warnOfMissingKernelSupport(const DaemonLog& log, bool l2tp) {
    if (const auto ppp = missingPpp()) {
        log.line("warning: this kernel has no PPP (" + *ppp +
                 "): the services run, but no client can connect");
    }
    if (l2tp) {
        if (const auto esp = missingEsp()) {
            log.line("warning: " + *esp +
                     ": IKE is served, but no L2TP over IPSec client can connect");
        }
    }
}

void logSearchDomains(const DaemonLog& log, const std::vector<ServicePlan>& plans) {
    const bool ikev2 = std::any_of(plans.begin(), plans.end(),
                                   [](const ServicePlan& plan) { return plan.ikev2Pool; });
    for (const std::string& domain : plans.front().service.searchDomains) {
        if (!ikev2) {
            log.line("search domain " + domain +
                     " not offered: pppd cannot hand clients a search domain");
        } else if (isDnsName(domain)) {
            log.line("search domain " + domain +
                     " offered to IKEv2 clients only: pppd cannot hand clients a search domain");
        } else {
            log.line("search domain " + domain + " not offered: it is not a DNS name");
        }
    }
}

// charon is ready once swanctl has loaded the connection and its secret through the vici socket.
// swanctl takes tens of milliseconds, so it runs in the background: the loop goes on meanwhile and
// wakes on its end (SIGCHLD). One that fails is run again.
Supervisor::ReadinessCheck connectionLoaded(const RuntimeLayout& layout) {
    auto loading = std::make_shared<std::optional<ShortCommand>>();
    return [&layout, loading] {
        if (!*loading) {
            if (exists(layout.viciSocket())) {
                loading->emplace(std::vector<std::string>{"/usr/sbin/swanctl", "--load-all",
                                                          "--file", layout.swanctlConf(), "--uri",
                                                          "unix://" + layout.viciSocket()});
            }
            return false;
        }
        const std::optional<int> status = (*loading)->status();
        if (!status) return false;
        loading->reset();
        return *status == 0;
    };
}

// Ends the IKE SAs of the L2TP/IPSec clients that L2TP's peers refuse. swanctl runs in the
// background (--force: without waiting for the client's answer); each is kept until it has ended.
class Refusals {
  public:
    explicit Refusals(const RuntimeLayout& layout) : layout_(layout) {}

    void take(const DaemonLog& log, const std::string& record) {
        const auto refusal = peers_.take(record);
        peers_.keepMarksIn(layout_);
        if (!refusal) return;
        log.line(refusal->logLine);
        std::erase_if(terminations_, [](const std::unique_ptr<ShortCommand>& command) {
            return command->status().has_value();
        });
        terminations_.push_back(std::make_unique<ShortCommand>(std::vector<std::string>{
            "/usr/sbin/swanctl", "--terminate", "--ike-id", refusal->ikeSa, "--force", "--timeout",
            "10", "--uri", "unix://" + layout_.viciSocket()}));
    }

  private:
    const RuntimeLayout& layout_;
    L2tpIpsecPeers peers_;
    std::vector<std::unique_ptr<ShortCommand>> terminations_;
};

// charon's output, its lines about peers that have not authenticated limited.
LineReader::LineHandler charonLines(const DaemonLog& log) {
    auto limit = std::make_shared<UnauthenticatedLineLimit>(
        [&log](const std::string& line) { log.line("charon: " + line); },
        [&log](const std::string& summary) { log.line(summary); });
    return [limit](const std::string& line) { limit->take(line); };
}

// Every address of the range: the server's end and each block after it.
AddressPool clientRange(const std::vector<ServicePlan>& plans) {
    std::uint32_t last = plans.front().serverAddress;
    for (const ServicePlan& plan : plans) {
        last = std::max(last, plan.pool.last());
        if (plan.ikev2Pool) last = std::max(last, plan.ikev2Pool->last());
    }
    return {plans.front().serverAddress, last - plans.front().serverAddress + 1};
}

// A range on one of the machine's subnets is reached there by proxy ARP (pppd's, and charon's
// farp for IKEv2); any other is known to no network, so the clients' traffic leaves under the
// machine's own address: the range to masquerade then.
std::optional<AddressPool> reachOfClients(const DaemonLog& log,
                                          const std::vector<ServicePlan>& plans) {
    const AddressPool range = clientRange(plans);
    const std::vector<Subnet> subnets = proxyArpSubnets();
    if (const Subnet* subnet = subnetHolding(range, subnets)) {
        log.line("clients appear on the network of " + subnet->interface + " (proxy ARP)");
        return std::nullopt;
    }
    log.line(
        "the address range lies in none of this machine's subnets: clients reach other "
        "networks under this machine's address");
    return range;
}

Supervisor::ReadinessCheck listening(std::vector<Port> ports) {
    return [ports] {
        for (const Port& port : ports) {
            if (!isPortTaken(port.transport, port.number)) return false;
        }
        return true;
    };
}

// charon first, as it takes the longest to be ready; the filter and the kernel settings are put in
// place while it and pptpd start, both before xl2tpd listens.
void startDaemons(Supervisor& supervisor, HostChanges& changes, const RuntimeLayout& layout,
                  const std::vector<ServicePlan>& plans, const SyslogCapture* pptpdLog,
                  const KernelSettings::Kept& keptSettings, bool servesDns,
                  const std::optional<AddressPool>& masqueraded) {
    const bool l2tp = servesL2tp(plans);
    if (l2tp) {
        // charon keeps its pid file in /var/run whatever its configuration says; one left by a
        // killed daemon would make it refuse to start.
        ::unlink("/var/run/charon.pid");
        ::unlink("/var/run/charon.ctl");
        // A killed server's keys would stay in the kernel, and its policies would catch the
        // new server's traffic.
        removeServerIpsecEntries();
        ::setenv("STRONGSWAN_CONF", layout.strongswanConf().c_str(), 1);
        supervisor.start("charon", {"/usr/lib/ipsec/charon"}, connectionLoaded(layout),
                         charonLines(supervisor.log()));
    }
    changes.beginFilter({.l2tp = l2tp, .pptp = servesPptp(plans), .masqueraded = masqueraded});
    for (const ServicePlan& plan : plans) {
        if (plan.isL2tp()) continue;
        supervisor.start(
            "pptpd",
            pptpdLog->around({"/usr/sbin/pptpd", "--fg", "--conf", layout.pptpdConf(), "--pidfile",
                              layout.pptpdPid(), "--ppp", "/usr/sbin/pppd", "--stimeout",
                              std::to_string(kPptpFirstPacketSeconds)}),
            listening({kPptp}));
    }
    changes.changeKernelSettings(keptSettings);
    changes.completeFilter();
    for (const ServicePlan& plan : plans) {
        if (!plan.isL2tp()) continue;
        // xl2tpd tells its clients it closes (StopCCN) on SIGINT, not on SIGTERM.
        supervisor.start("xl2tpd",
                         {"/usr/sbin/xl2tpd", "-D", "-c", layout.xl2tpdConf(), "-p",
                          layout.xl2tpdPid(), "-C", layout.xl2tpdControl()},
                         listening({kL2tp}), nullptr, SIGINT);
    }
    if (servesDns) {
        // -g: in the foreground, its log on standard error (into the daemon's log); -u: as the
        // user "bind" once its ports are bound, so that no zone line can read a root's file.
        supervisor.start("named", {"/usr/sbin/named", "-g", "-u", "bind", "-c", kNamedConf},
                         listening({kDnsOverUdp, kDnsOverTcp}));
    }
}

std::vector<Port> portsOf(const std::vector<ServicePlan>& plans, bool servesDns) {
    std::vector<Port> ports;
    for (const ServicePlan& plan : plans) {
        if (plan.isL2tp()) {
            ports.insert(ports.end(), {kIke, kIkeBehindNat, kL2tp});
        } else {
            ports.push_back(kPptp);
        }
    }
    if (servesDns) ports.push_back(kDnsOverUdp);
    return ports;
}

}  // namespace

int serveVpn(const Served& served, const std::string& runtimeFolder, const std::string& stateFolder,
             const DaemonLog& log, const DaemonSignals& signals, ReadinessNotice& readiness) {
    const RuntimeLayout layout{runtimeFolder};
    // The DNS add-on is served when it is installed; looked at once, so that the ports checked
    // are the ports served.
    const bool servesDns = exists(kNamedConf);
    std::vector<ServicePlan> plans;
    try {
        plans = planServices(served);
        refuseTakenPorts(portsOf(plans, servesDns));
    } catch (const std::exception& error) {
        log.line(std::string("cannot start: ") + error.what());
        return EX_CONFIG;
    }
    for (const ServicePlan& plan : plans) {
        log.line(plan.service.subType + " clients get " + dottedQuad(plan.pool.first) + " to " +
                 dottedQuad(plan.pool.last()) + "; the server's end of their links is " +
                 dottedQuad(plan.serverAddress));
        if (plan.ikev2Pool) {
            log.line("IKEv2 clients get " + dottedQuad(plan.ikev2Pool->first) + " to " +
                     dottedQuad(plan.ikev2Pool->last()));
        } else if (plan.isL2tp()) {
            log.line("IKEv2 not served: the address range leaves it no address");
        }
    }
    logSearchDomains(log, plans);
    const std::optional<AddressPool> masqueraded = reachOfClients(log, plans);

    const auto keptSettings = KernelSettings::keptIn(layout);
    HostChanges changes(layout);
    LiveSessions live;
    bool daemonsStarted = false;
    int status = 0;
    try {
        const RuntimeFolder folder(runtimeFolder);
        const auto eap = prepareIkev2(served, plans, stateFolder, log);
        writeGeneratedFiles(folder, layout, plans, eap);
        Supervisor supervisor(log, signals);
        const int pppdLog = folder.makeFifo(layout.pppdLog());
        const int sessions = folder.makeFifo(layout.sessions());
        const int l2tpPeers = folder.makeFifo(layout.l2tpPeers());
        Refusals refusals(layout);
        supervisor.watch(l2tpPeers, [&log, &refusals](const std::string& record) {
            refusals.take(log, record);
        });
        supervisor.watch(pppdLog, [&log](const std::string& line) {
            if (!isAuthenticationDump(line)) log.line("pppd: " + line);
        });
        supervisor.watch(sessions, [&log, &live, &layout](const std::string& record) {
            if (const auto line = sessionLine(record)) {
                log.line(*line);
                live.note(*line);
                live.keepIn(layout.liveSessions());
            }
        });
        daemonsStarted = true;
        std::optional<SyslogCapture> pptpdLog;
        if (servesPptp(plans)) {
            pptpdLog.emplace(layout);
            supervisor.watch(
                pptpdLog->fd(),
                [&log](const std::string& message) {
                    if (const auto line = syslogLine(message)) log.line("pptpd: " + *line);
                },
                LineReader::Framing::datagrams);
        }
        startDaemons(supervisor, changes, layout, plans, pptpdLog ? &*pptpdLog : nullptr,
                     keptSettings, servesDns, masqueraded);
        // What the kernel lacks stops no daemon. It is probed while the daemons come up, not
        // once they are ready: a process spawned for a probe bears this daemon's name until it
        // runs its program, and a stop's re-check right after the kill would take it for a
        // daemon that survived.
        const auto probeKernel = [&log, &plans] {
            warnOfMissingKernelSupport(log, servesL2tp(plans));
        };
        if (supervisor.waitUntilReady(kReadyPatienceMilliseconds, probeKernel)) {
            log.line("running");
            readiness.announce();
            status = supervisor.serveUntilStopped() ? 0 : EX_SOFTWARE;
        } else {
            log.line("cannot start: not every daemon became ready");
            status = EX_SOFTWARE;
        }
        supervisor.stopAll();
        // The ip-down hooks of the links the daemons closed as they stopped.
        supervisor.readWatched();
        ::close(pppdLog);
        ::close(sessions);
        ::close(l2tpPeers);
        changes.restore();
        folder.remove();
    } catch (const std::exception& error) {
        log.line(std::string("cannot start: ") + error.what());
        changes.restore();
        RuntimeFolder::removeFolder(runtimeFolder);
        status = EX_OSERR;
    }
    if (daemonsStarted) markServerStopped(log, live.downLines());
    return status;
}

}  // namespace vpnd
