#pragma once
// A one-line progress bar for a terminal: done/total, the rate and the time left, redrawn in place.
// Report lines are printed above it: Clear() takes the bar away, the caller prints, and the next
// Show() draws it again.
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

namespace kzm {

class TProgressBar {
public:
    TProgressBar(std::FILE* terminal, size_t total);
    // Redraws the bar for `done` finished jobs; redraws at most about ten times a second unless the
    // count changed.
    void Show(size_t done);
    // Removes the bar from the screen (when it is drawn).
    void Clear();

    // The bar's text for the given state, without any terminal control characters; columns is
    // the width it may take.
    static std::string Format(size_t done, size_t total, double elapsedSeconds, int columns);

private:
    std::FILE* terminal_;
    size_t total_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDrawn_{};
    size_t lastDone_ = static_cast<size_t>(-1);
    bool drawn_ = false;
};

// True when the stream is a terminal that can redraw a line.
bool IsInteractiveTerminal(std::FILE* stream);

}  // namespace kzm
