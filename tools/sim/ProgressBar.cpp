// The progress bar of long simulator runs.
#include "tools/sim/ProgressBar.h"

#include <unistd.h>

#include <algorithm>

namespace {
constexpr int BAR_WIDTH = 30;
}

// A total below 1 is raised to 1, so the bar never divides by zero.
ProgressBar::ProgressBar(int total, bool enabled, std::FILE* out)
    : mTotal(std::max(total, 1)), mEnabled(enabled), mOut(out) {}

ProgressBar::~ProgressBar() {
    finish();
}

bool ProgressBar::isTerminal(std::FILE* out) {
    return out && isatty(fileno(out)) == 1;
}

// Integer division rounds down, so the bar is full only when done reaches total: 12 of 40 at width
// 30 gives 9 hashes and 21 dots.
std::string ProgressBar::render(int done, int total, const std::string& label, int width) {
    total = std::max(total, 1);
    done = std::clamp(done, 0, total);
    const int filled = width * done / total;
    std::string text(1, '[');
    text.append(static_cast<size_t>(filled), '#');
    text.append(static_cast<size_t>(width - filled), '.');
    text += "] ";
    const std::string count = std::to_string(done) + "/" + std::to_string(total);
    // Room for the widest count, "40/40", so "5/40" gets one space and the label doesn't shift as
    // the count grows.
    const size_t countWidth = 2 * std::to_string(total).size() + 1;
    text += std::string(countWidth - count.size(), ' ') + count;
    if (!label.empty()) text += "  " + label;
    return text;
}

void ProgressBar::update(int done, const std::string& label) {
    if (!mEnabled) return;
    // "\033[K" clears what a longer label left on the line.
    std::fprintf(mOut, "\r%s\033[K", render(done, mTotal, label, BAR_WIDTH).c_str());
    // The line has no newline, so a buffered stream might not show it yet.
    std::fflush(mOut);
    mDrawn = true;
}

// Also runs from the destructor, so the stream must still be open then; mDrawn makes a repeated
// call harmless.
void ProgressBar::finish() {
    if (!mEnabled || !mDrawn) return;
    std::fprintf(mOut, "\r\033[K");
    std::fflush(mOut);
    mDrawn = false;
}
