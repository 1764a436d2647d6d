/*
 * Draws a progress line on a terminal and takes it away again. Show measures the elapsed time and
 * the terminal's width, has Format build the text, and writes it over the previous one; Clear
 * erases it. The drawn_ flag links the two: after Clear, the next Show draws at once, even for an
 * unchanged count.
 */
#include "batch/ProgressBar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kzm {
namespace {

// Falls back to 80 columns when the stream has no window size or reports a width of zero.
int TerminalColumns(std::FILE* stream) {
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

std::string Duration(double seconds) {
    // Rounded to the nearest second (not negative, so adding a half and cutting is rounding).
    const long total = static_cast<long>(std::max(0.0, seconds) + 0.5);
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

}  // namespace

bool IsInteractiveTerminal(std::FILE* stream) {
    if (!::isatty(::fileno(stream))) return false;
    const char* term = std::getenv("TERM");
    return !(term && std::strcmp(term, "dumb") == 0);
}

TProgressBar::TProgressBar(std::FILE* terminal, size_t total)
    : terminal_(terminal), total_(total), start_(std::chrono::steady_clock::now()) {}

// With 50 of 200 done after 10 seconds, the rate is 5.0 photos/s and the 150 left take 0:30. In 80
// columns the 32 characters of counts leave room for 45 cells, cut to 40, of which 10 are filled.
std::string TProgressBar::Format(size_t done, size_t total, double elapsedSeconds, int columns) {
    char counts[96];
    // Without a finished job or elapsed time there is no rate to divide by, so only the counts are
    // shown.
    if (done == 0 || elapsedSeconds <= 0) {
        std::snprintf(counts, sizeof counts, " %zu/%zu", done, total);
    } else {
        const double rate = static_cast<double>(done) / elapsedSeconds;
        const double left = static_cast<double>(total - std::min(done, total)) / rate;
        std::snprintf(counts, sizeof counts, " %zu/%zu  %.1f photos/s  %s left", done, total, rate,
                      Duration(left).c_str());
    }
    // Two columns go to the brackets and one stays free, so the text does not reach the terminal's
    // last column.
    const int room = columns - 1 - static_cast<int>(std::strlen(counts)) - 2;
    const int width = std::clamp(room, 0, 40);
    std::string bar;
    // Fewer than 10 cells are not worth drawing: a narrow terminal gets the counts alone.
    if (width >= 10) {
        const int filled = total == 0 ? width : static_cast<int>(static_cast<double>(width) * done / total);
        bar = "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(width - filled), '-') + "]";
    }
    return bar + counts;
}

void TProgressBar::Show(size_t done) {
    const auto now = std::chrono::steady_clock::now();
    if (done == lastDone_ && drawn_ && now - lastDrawn_ < std::chrono::milliseconds(100)) return;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const std::string text = Format(done, total_, elapsed, TerminalColumns(terminal_));
    // Carriage return, the bar, then erase whatever an earlier, longer bar left to its right.
    std::fprintf(terminal_, "\r%s\033[K", text.c_str());
    std::fflush(terminal_);
    drawn_ = true;
    lastDone_ = done;
    lastDrawn_ = now;
}

void TProgressBar::Clear() {
    if (!drawn_) return;
    std::fputs("\r\033[K", terminal_);
    std::fflush(terminal_);
    drawn_ = false;
}

}  // namespace kzm
