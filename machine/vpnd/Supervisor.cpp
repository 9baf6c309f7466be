#include "machine/vpnd/Supervisor.h"

#include <poll.h>

#include <cerrno>
#include <chrono>

namespace vpnd {

namespace {

// How long a child has to end on SIGTERM before it is killed.
constexpr int kStopGraceMilliseconds = 3000;
// How often readiness is looked at while the children start.
constexpr int kReadinessPollMilliseconds = 5;
// How often the log says which children are still awaited.
constexpr int kWaitingReportMilliseconds = 10000;

}  // namespace

void Supervisor::start(const std::string& name, const std::vector<std::string>& arguments,
                       ReadinessCheck ready, LineReader::LineHandler onLine, int stopSignal) {
    auto process =
        std::make_unique<ChildProcess>(name, arguments, signals_.previousMask(), stopSignal);
    log_.line("started " + name + " (pid " + std::to_string(process->pid()) + ")");
    if (!onLine) {
        onLine = [&log = log_, name](const std::string& line) { log.line(name + ": " + line); };
    }
    children_.push_back(Child{std::move(process), LineReader(std::move(onLine)), std::move(ready)});
}

void Supervisor::watch(int fd, LineReader::LineHandler onLine, LineReader::Framing framing) {
    watched_.push_back(Watched{fd, LineReader(std::move(onLine), framing)});
}

void Supervisor::readWatched() {
    for (Watched& watched : watched_) watched.lines.readFrom(watched.fd);
}

bool Supervisor::waitUntilReady(int patienceMilliseconds, const std::function<void()>& meanwhile) {
    using Clock = std::chrono::steady_clock;
    const auto patience = std::chrono::milliseconds(patienceMilliseconds);
    // The first look starts the checks that run in the background; `meanwhile` overlaps them.
    everyChildReady();
    std::size_t ready = readyCount();
    meanwhile();
    if (ready < children_.size()) log_.line("waiting for " + notReadyNames() + " to become ready");
    auto deadline = Clock::now() + patience;
    auto nextReport = Clock::now() + std::chrono::milliseconds(kWaitingReportMilliseconds);
    while (!everyChildReady()) {
        const auto now = Clock::now();
        if (readyCount() > ready) {
            ready = readyCount();
            deadline = now + patience;
        }
        if (now >= deadline) {
            for (const Child& child : children_) {
                if (!child.isReady) log_.line(child.process->name() + " did not become ready");
            }
            return false;
        }
        if (now >= nextReport) {
            log_.line("still waiting for " + notReadyNames() + " to become ready");
            nextReport = now + std::chrono::milliseconds(kWaitingReportMilliseconds);
        }
        if (!pollOnce(kReadinessPollMilliseconds)) return false;
    }
    return true;
}

std::size_t Supervisor::readyCount() const {
    std::size_t count = 0;
    for (const Child& child : children_) count += child.isReady ? 1 : 0;
    return count;
}

std::string Supervisor::notReadyNames() const {
    std::string names;
    for (const Child& child : children_) {
        if (!child.isReady) names += (names.empty() ? "" : ", ") + child.process->name();
    }
    return names;
}

bool Supervisor::serveUntilStopped() {
    while (pollOnce(-1)) {
    }
    return stopAsked_;
}

bool Supervisor::everyChildReady() {
    bool all = true;
    for (Child& child : children_) {
        if (!child.isReady && child.ready()) {
            child.isReady = true;
            log_.line(child.process->name() + " is ready");
        }
        all = all && child.isReady;
    }
    return all;
}

bool Supervisor::pollOnce(int timeoutMilliseconds) {
    std::vector<pollfd> fds{{signals_.fd(), POLLIN, 0}};
    for (const Child& child : children_) fds.push_back({child.process->output(), POLLIN, 0});
    for (const Watched& watched : watched_) fds.push_back({watched.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), timeoutMilliseconds) < 0 && errno != EINTR) return false;

    for (std::size_t index = 0; index < children_.size(); ++index) {
        Child& child = children_[index];
        if (fds[1 + index].revents != 0 && !child.output.readFrom(child.process->output())) {
            child.process->closeOutput();
        }
    }
    for (std::size_t index = 0; index < watched_.size(); ++index) {
        if (fds[1 + children_.size() + index].revents != 0) {
            watched_[index].lines.readFrom(watched_[index].fd);
        }
    }
    if (const auto stop = signals_.takeStop()) {
        log_.line(std::string("stopping on ") + *stop);
        stopAsked_ = true;
        return false;
    }
    for (Child& child : children_) {
        if (child.process->reap()) {
            child.output.readFrom(child.process->output());
            log_.line(child.process->name() + " " + child.process->howItEnded() +
                      ": stopping the other daemons");
            return false;
        }
    }
    return true;
}

void Supervisor::stopAll() {
    for (auto child = children_.rbegin(); child != children_.rend(); ++child) {
        if (child->process->ended()) continue;
        child->process->stop(kStopGraceMilliseconds);
        child->output.readFrom(child->process->output());
        log_.line("stopped " + child->process->name());
    }
    children_.clear();
}

}  // namespace vpnd
