// kzm-bench-run: times several commands in paired, interleaved rounds, so that a busy machine
// slows every contender of a round alike and the ratios stay meaningful.
//
//   kzm-bench-run ROUNDS WARMUP NAME1 'COMMAND1 ARGS' NAME2 'COMMAND2 ARGS' ...
//
// Each command is split at spaces (no quoting) and run directly, without a shell, with standard
// output and standard error sent to /dev/null. Every round runs every command once, starting with
// a different one each round. WARMUP rounds run first and are not counted. Prints one
// tab-separated line per command:
//
//   NAME  MEDIAN_S  MIN_S  MAX_S  MEDIAN_RATIO  PEAK_RSS_KB  FAILURES  MEDIAN_CPU_S
//
// where MEDIAN_RATIO is the median over rounds of this command's time divided by the first
// command's time in the same round, and PEAK_RSS_KB is the largest resident size any run reached
// (the kernel's count, the one /usr/bin/time reports), and MEDIAN_CPU_S the median of user plus
// system time, which shows how many processors a contender kept busy.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Contender {
    std::string name;
    std::vector<std::string> argv;
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
    double lastCpu = 0;
    long peakKb = 0;
    int failures = 0;
};

std::vector<std::string> Split(const std::string& command) {
    std::vector<std::string> words;
    std::istringstream in(command);
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// Runs one command; returns its wall time in seconds, or a negative value when it failed.
double RunOnce(Contender& contender) {
    std::vector<char*> argv;
    for (auto& word : contender.argv) argv.push_back(word.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (child < 0) return -1;
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    contender.peakKb = std::max(contender.peakKb, usage.ru_maxrss);
    contender.lastCpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(end - start).count();
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || (argc - 3) % 2 != 0) {
        std::fprintf(stderr, "usage: kzm-bench-run ROUNDS WARMUP NAME 'COMMAND' [NAME 'COMMAND']...\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    const int warmup = std::atoi(argv[2]);
    std::vector<Contender> contenders;
    for (int i = 3; i + 1 < argc; i += 2) {
        Contender contender;
        contender.name = argv[i];
        contender.argv = Split(argv[i + 1]);
        contenders.push_back(std::move(contender));
    }
    const size_t n = contenders.size();

    std::vector<std::vector<double>> ratios(n);
    for (int round = 0; round < warmup + rounds; ++round) {
        std::vector<double> times(n, -1), cpu(n, 0);
        for (size_t k = 0; k < n; ++k) {
            const size_t index = (k + static_cast<size_t>(round)) % n;
            times[index] = RunOnce(contenders[index]);
            cpu[index] = contenders[index].lastCpu;
        }
        if (round < warmup) continue;
        for (size_t i = 0; i < n; ++i) {
            if (times[i] < 0) {
                ++contenders[i].failures;
                continue;
            }
            contenders[i].seconds.push_back(times[i]);
            contenders[i].cpuSeconds.push_back(cpu[i]);
            if (times[0] > 0) ratios[i].push_back(times[i] / times[0]);
        }
    }
    for (size_t i = 0; i < n; ++i) {
        const auto& c = contenders[i];
        const auto [lo, hi] = std::minmax_element(c.seconds.begin(), c.seconds.end());
        std::printf("%s\t%.4f\t%.4f\t%.4f\t%.3f\t%ld\t%d\t%.4f\n", c.name.c_str(), Median(c.seconds),
                    c.seconds.empty() ? 0 : *lo, c.seconds.empty() ? 0 : *hi, Median(ratios[i]), c.peakKb,
                    c.failures, Median(c.cpuSeconds));
    }
    return 0;
}
