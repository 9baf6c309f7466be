// The server log window's memory while a flood of log lines is appended (as unauthenticated IKE
// packets can make one), against its memory once open and idle on the same log, in the same run.
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/serverlog/qt/ServerLogWindow.h"
#include "bench/RatioReporter.h"
#include "bench/SyntheticLog.h"
#include "tests/support/TemporaryFolder.h"

namespace {

constexpr double kTarget = 1.2;
constexpr std::size_t kHistoryBytes = 1024 * 1024;
constexpr std::size_t kFillBytes = 1536 * 1024;
constexpr std::size_t kFillStepBytes = 128 * 1024;
constexpr int kFillStepMilliseconds = 200;
constexpr std::size_t kFloodBytes = 400 * 1024 * 1024;
// Written every tick of the event loop's timer: far faster than the window's looks.
constexpr std::size_t kBurstBytes = 2 * 1024 * 1024;
constexpr int kBurstMilliseconds = 10;
constexpr int kSettleMilliseconds = 3000;

// The process's resident memory in MiB.
double residentMiB() {
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

void runEventLoopFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    testsupport::TemporaryFolder folder;
    const std::string path = folder / "vpnd.log";
    bench::appendSyntheticLog(path, kHistoryBytes);

    QMainWindow mainWindow;
    auto* window = new serverlog::ServerLogWindow(mainWindow, path);
    window->show();
    runEventLoopFor(kSettleMilliseconds);
    const double opened = residentMiB();
    // The log's ordinary pace fills the window's 10,000 lines: its memory from then on, at rest.
    for (std::size_t filled = 0; filled < kFillBytes; filled += kFillStepBytes) {
        bench::appendSyntheticLog(path, kFillStepBytes);
        runEventLoopFor(kFillStepMilliseconds);
    }
    runEventLoopFor(kSettleMilliseconds);
    const double idle = residentMiB();

    double peak = idle;
    std::size_t written = 0;
    QEventLoop flood;
    QTimer burst;
    QObject::connect(&burst, &QTimer::timeout, [&] {
        bench::appendSyntheticLog(path, kBurstBytes);
        written += kBurstBytes;
        peak = std::max(peak, residentMiB());
        if (written >= kFloodBytes) flood.quit();
    });
    burst.start(kBurstMilliseconds);
    flood.exec();
    burst.stop();
    // What the window still reads of the flood counts too.
    for (int i = 0; i < kSettleMilliseconds / 100; ++i) {
        runEventLoopFor(100);
        peak = std::max(peak, residentMiB());
    }
    delete window;

    std::printf(
        "window memory %.1f MiB just opened, %.1f MiB idle with its lines full, at most %.1f MiB "
        "while %zu MiB were appended\n",
        opened, idle, peak, kFloodBytes / (1024 * 1024));
    bench::printRatio("window memory during a flood", peak, idle, "MiB", kTarget);
    return EXIT_SUCCESS;
}
