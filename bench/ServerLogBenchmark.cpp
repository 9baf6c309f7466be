// Opening the server log window on a 50 MB log, to its first paint, against reading the log's
// last 64 KiB and showing them in a bare text window, measured in the same run and reported as a
// ratio against its target.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QPlainTextEdit>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/serverlog/qt/ServerLogWindow.h"
#include "app/toolkit/qt/FirstPaint.h"
#include "bench/RatioReporter.h"
#include "bench/SyntheticLog.h"
#include "bench/Timing.h"
#include "tests/support/TemporaryFolder.h"

namespace {

constexpr double kTarget = 1.2;
constexpr std::size_t kLogBytes = 50 * 1024 * 1024;
constexpr std::size_t kTailBytes = 64 * 1024;

constexpr const char* kOpen = "server_log/open_50MB";
constexpr const char* kTail = "server_log/show_last_64KiB";

// Shows `window` and runs the event loop until it has been painted for the first time: the
// seconds from `start` to the end of that paint. What the event loop does after it (the log
// window's reading of the older part for sessions) is not counted.
double secondsToFirstPaint(QWidget& window, std::chrono::steady_clock::time_point start) {
    QEventLoop loop;
    double seconds = 0;
    toolkit::afterFirstPaint(window, [&] {
        seconds = bench::secondsSince(start);
        loop.quit();
    });
    window.show();
    loop.exec();
    return seconds;
}

void opensTheLogWindow(benchmark::State& state, const std::string* path) {
    QMainWindow mainWindow;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto* window = new serverlog::ServerLogWindow(mainWindow, *path);
        state.SetIterationTime(secondsToFirstPaint(*window, start));
        delete window;
    }
}

void showsTheTail(benchmark::State& state, const std::string* path) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        ::fstat(fd, &status);
        std::string tail(kTailBytes, '\0');
        const ssize_t got =
            ::pread(fd, tail.data(), tail.size(), status.st_size - static_cast<off_t>(kTailBytes));
        ::close(fd);
        tail.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        auto* window = new QPlainTextEdit();
        window->setReadOnly(true);
        window->resize(820, 560);
        window->setPlainText(QString::fromUtf8(tail.data(), static_cast<qsizetype>(tail.size())));
        state.SetIterationTime(secondsToFirstPaint(*window, start));
        delete window;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    testsupport::TemporaryFolder folder;
    const std::string path = folder / "vpnd.log";
    bench::appendSyntheticLog(path, kLogBytes);

    for (auto* registered : {benchmark::RegisterBenchmark(kOpen, opensTheLogWindow, &path),
                             benchmark::RegisterBenchmark(kTail, showsTheTail, &path)}) {
        registered->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
    }
    bench::RatioReporter reporter;
    if (!bench::runBenchmarks(argc, argv, reporter)) return EXIT_FAILURE;

    const auto* open = reporter.figures(kOpen);
    const auto* tail = reporter.figures(kTail);
    if (open == nullptr || tail == nullptr) {
        std::fprintf(stderr, "server log benchmark: a benchmark did not run to its end\n");
        return EXIT_FAILURE;
    }
    std::printf("\n");
    bench::printRatio("open the 50 MB log", open->time, tail->time, "ms", kTarget);
    return EXIT_SUCCESS;
}
