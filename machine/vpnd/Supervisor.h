// The daemon's children while it serves: their output into its log, their readiness, and the end
// of all of them when one ends or a stop signal comes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/vpnd/ChildProcess.h"
#include "machine/vpnd/DaemonLog.h"
#include "machine/vpnd/DaemonSignals.h"
#include "machine/vpnd/LineReader.h"

namespace vpnd {

class Supervisor {
  public:
    using ReadinessCheck = std::function<bool()>;

    Supervisor(const DaemonLog& log, const DaemonSignals& signals) : log_(log), signals_(signals) {}
    ~Supervisor() { stopAll(); }

    const DaemonLog& log() const { return log_; }

    // Starts a child whose output is logged under `name`, or handed to `onLine` when one is
    // given; it counts as ready once `ready` says so, and is stopped with `stopSignal`.
    void start(const std::string& name, const std::vector<std::string>& arguments,
               ReadinessCheck ready, LineReader::LineHandler onLine = nullptr,
               int stopSignal = SIGTERM);
    // Lines read from `fd` (a FIFO or a datagram socket the daemon holds) go to `onLine`.
    void watch(int fd, LineReader::LineHandler onLine,
               LineReader::Framing framing = LineReader::Framing::lines);
    // Reads what the watched FIFOs hold now: what the children wrote as they ended.
    void readWatched();

    // Runs the loop until every child is ready (true), or one ends, a stop signal comes or
    // `patienceMilliseconds` pass without one more child becoming ready (false; the log says
    // which, and says from the start and then now and then which children it waits for).
    // `meanwhile` runs once, after the first look at readiness, so that it overlaps with the
    // checks that look in the background.
    bool waitUntilReady(int patienceMilliseconds, const std::function<void()>& meanwhile);
    // Runs the loop until a child ends (false) or a stop signal comes (true).
    bool serveUntilStopped();

    // Ends the children, the last started first.
    void stopAll();

  private:
    struct Child {
        std::unique_ptr<ChildProcess> process;
        LineReader output;
        ReadinessCheck ready;
        bool isReady = false;
    };
    struct Watched {
        int fd;
        LineReader lines;
    };

    // One round: waits up to `timeoutMilliseconds` for something to read or a signal. Answers
    // false once a child ended or a stop signal came.
    bool pollOnce(int timeoutMilliseconds);
    bool everyChildReady();
    std::size_t readyCount() const;
    std::string notReadyNames() const;

    const DaemonLog& log_;
    const DaemonSignals& signals_;
    std::vector<Child> children_;
    std::vector<Watched> watched_;
    bool stopAsked_ = false;
};

}  // namespace vpnd
