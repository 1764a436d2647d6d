// kzm-bench-window: times the window's Resize of a list of photographs, driven as a user drives it
// (the real window on the offscreen platform, its Resize picture clicked through the window
// system, the closing box answered), with one reader thread and with the default (one per
// processor), against kzmresize-batch on the same list; and the window's peak memory during the
// batch above its size when idle.
//
//   kzm-bench-window [--rounds N] [--batch-tool PATH] PHOTO...
//
// Every round runs the three contenders once each, starting with a different one each round, so
// a busy machine slows them alike; one warm-up round runs first and is not counted. Prints, per
// contender, the median, lowest and highest time, the median over rounds of its time divided by
// the default window's in the same round and the processor time it used (all threads), and for
// the window the processor time of its own thread and the peak resident size above the size it
// had idle, before its first batch. The load average is printed at the start and the end.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Processors.h"
#include "window/Application.h"
#include "window/Image.h"
#include "window/MainForm.h"
#include "window/Memo.h"
#include "window/ProgramIdentity.h"

namespace {

using Clock = std::chrono::steady_clock;

// A field of /proc/self/status in kilobytes ("VmRSS", "VmHWM").
long StatusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
    return -1;
}

// Starts the kernel's count of the peak resident size afresh from the present size.
void ResetPeakSize() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Closes the closing box as soon as it shows and notes the moment.
class ClosingBoxWatch : public QObject {
public:
    ClosingBoxWatch() { QApplication::instance()->installEventFilter(this); }
    Clock::time_point shownAt;
    bool shown = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->objectName() == QStringLiteral("InformationBox")) {
            shownAt = Clock::now();
            shown = true;
            auto* box = static_cast<QDialog*>(watched);
            QTimer::singleShot(0, box, [box] { box->accept(); });
        }
        return false;
    }
};

double Seconds(const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; }

// Processor time of this process (every thread), and of the calling thread alone.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}
double ThreadCpuSeconds() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

struct WindowRun {
    double seconds = -1;
    double cpuSeconds = 0;         // every thread
    double windowCpuSeconds = 0;   // the window's own thread: saving the copies, the event loop
    long peakAboveIdleKb = 0;
};

// One Resize of the whole list, from the click to the closing box.
WindowRun ResizeInWindow(kzm::TForm1& form, unsigned threads, long idleKb) {
    form.ResizeThreads = threads;
    ClosingBoxWatch watch;
    ResetPeakSize();
    const QPoint centre = form.Image3->mapTo(&form, form.Image3->rect().center());
    const double cpuBefore = ProcessCpuSeconds(), windowCpuBefore = ThreadCpuSeconds();
    const auto start = Clock::now();
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, centre);  // returns once the box is closed
    WindowRun run;
    if (!watch.shown) return run;
    run.seconds = std::chrono::duration<double>(watch.shownAt - start).count();
    run.cpuSeconds = ProcessCpuSeconds() - cpuBefore;
    run.windowCpuSeconds = ThreadCpuSeconds() - windowCpuBefore;
    run.peakAboveIdleKb = StatusKb("VmHWM") - idleKb;
    return run;
}

double RunBatchTool(const std::string& tool, const std::vector<std::string>& photos, double& cpuSeconds) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(tool.c_str()));
    for (const auto& photo : photos) argv.push_back(const_cast<char*>(photo.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) < 0) return -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int rounds = 7;
    std::string batchTool;
    std::vector<std::string> photos;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (arg == "--batch-tool" && i + 1 < argc)
            batchTool = argv[++i];
        else
            photos.push_back(arg);
    }
    if (photos.empty() || rounds < 1) {
        std::fprintf(stderr, "usage: kzm-bench-window [--rounds N] [--batch-tool PATH] PHOTO...\n");
        return 2;
    }
    if (batchTool.empty()) batchTool = (std::string(KZM_BATCH_TOOL));

    int toolkitArgc = 1;
    kzm::TApplication application(toolkitArgc, argv);
    application.SetTitle(QString::fromLatin1(kzm::kProgramTitle));
    kzm::TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    for (const auto& photo : photos) form.Memo1->Lines().Add(QFile::decodeName(photo.c_str()));
    QTest::qWait(100);
    const long idleKb = StatusKb("VmRSS");
    const unsigned processors = kzm::AvailableProcessors();

    std::printf("%zu photographs, %d rounds (+1 warm-up), %u processors; load average at start %s\n", photos.size(),
                rounds, processors, LoadAverage().c_str());
    std::printf("window idle: %.1f MB resident\n", double(idleKb) / 1024);
    std::fflush(stdout);

    struct Contender {
        std::string name;
        std::function<double(double& cpu)> run;
        std::vector<double> seconds, ratios, cpuSeconds;
    };
    std::vector<long> peaks;
    std::vector<double> windowThreadCpu;
    const auto window = [&](unsigned threads) {
        return [&, threads](double& cpu) {
            const WindowRun run = ResizeInWindow(form, threads, idleKb);
            cpu = run.cpuSeconds;
            if (run.seconds > 0 && threads == 0) {
                peaks.push_back(run.peakAboveIdleKb);
                windowThreadCpu.push_back(run.windowCpuSeconds);
            }
            return run.seconds;
        };
    };
    std::vector<Contender> contenders = {
        {"window, default (" + std::to_string(processors) + " readers)", window(0), {}, {}, {}},
        {"window, 1 reader", window(1), {}, {}, {}},
        {"kzmresize-batch (default -j)", [&](double& cpu) { return RunBatchTool(batchTool, photos, cpu); }, {}, {}, {}},
    };
    const size_t n = contenders.size();
    for (int round = 0; round <= rounds; ++round) {
        std::vector<double> times(n, -1), cpu(n, 0);
        for (size_t k = 0; k < n; ++k) {
            const size_t index = (k + static_cast<size_t>(round)) % n;
            times[index] = contenders[index].run(cpu[index]);
        }
        if (round == 0) continue;  // warm-up
        for (size_t i = 0; i < n; ++i) {
            if (times[i] < 0) {
                std::fprintf(stderr, "%s failed in round %d\n", contenders[i].name.c_str(), round);
                return 1;
            }
            contenders[i].seconds.push_back(times[i]);
            contenders[i].cpuSeconds.push_back(cpu[i]);
            contenders[i].ratios.push_back(times[i] / times[0]);
        }
    }

    std::printf("\n%-32s %9s %9s %9s %16s %12s\n", "contender", "median s", "min s", "max s", "median ratio to",
                "median cpu s");
    std::printf("%-32s %9s %9s %9s %16s\n", "", "", "", "", "default window");
    for (const auto& c : contenders) {
        const auto [lo, hi] = std::minmax_element(c.seconds.begin(), c.seconds.end());
        std::printf("%-32s %9.3f %9.3f %9.3f %16.3f %12.3f\n", c.name.c_str(), Median(c.seconds), *lo, *hi,
                    Median(c.ratios), Median(c.cpuSeconds));
    }
    std::printf("of which the window's own thread in a default batch (saving, event loop): %.3f s\n",
                Median(windowThreadCpu));
    std::vector<double> speedups, againstTool;
    for (int r = 0; r < rounds; ++r) {
        speedups.push_back(contenders[1].seconds[r] / contenders[0].seconds[r]);
        againstTool.push_back(contenders[0].seconds[r] / contenders[2].seconds[r]);
    }
    std::printf("\ndefault window faster than one reader: %.2f x (median of per-round ratios)\n", Median(speedups));
    std::printf("default window time / kzmresize-batch time: %.3f (median of per-round ratios)\n", Median(againstTool));
    std::vector<double> peakMb;
    for (long kb : peaks) peakMb.push_back(double(kb) / 1024);
    std::printf("window peak resident size during a default batch, above idle: median %.1f MB, highest %.1f MB\n",
                Median(peakMb), *std::max_element(peakMb.begin(), peakMb.end()));
    std::printf("load average at end %s\n", LoadAverage().c_str());
    return 0;
}
