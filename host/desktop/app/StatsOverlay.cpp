// Frame figures gathered per second and drawn with a label.
#include "host/desktop/app/StatsOverlay.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/ui/Label.h"

// Collects per-frame figures at three spans: the whole run, a window of about half a second, and
// the most recent frames. frame() feeds all three; draw() shows the last finished window on a
// label, and summary() reports the run and the recent frames as one line. Memory and process CPU
// time are read from the system rather than passed in.
StatsOverlay::StatsOverlay() = default;
StatsOverlay::~StatsOverlay() = default;

void StatsOverlay::frame(const Frame& f) {
    const double processNow = processCpuSeconds();
    mLast = f;
    // A negative start stands for no frame seen yet.
    if (mRunStart < 0) mRunStart = f.now;
    mRunEnd = f.now;
    ++mFrames;
    mTotalCpu += f.cpuMs;
    mWorstCpu = std::max(mWorstCpu, f.cpuMs);
    mMaxDraws = std::max(mMaxDraws, f.drawCalls);
    mRecent.push_back({processNow, f.filledPixels, f.screenPixels});
    // One entry more than STEADY_FRAMES is kept, because N intervals of CPU time need N + 1
    // readings.
    if (mRecent.size() > STEADY_FRAMES + 1) mRecent.pop_front();

    // The first frame only opens the window: its own time lies before the start, so it is not
    // counted.
    if (mWindowStart < 0) {
        mWindowStart = f.now;
        mWindowProcessStart = processNow;
        return;
    }
    ++mWindowFrames;
    mWindowCpu += f.cpuMs;
    mWindowFill += f.screenPixels > 0 ? f.filledPixels / f.screenPixels : 0;
    mWindowMaxDraws = std::max(mWindowMaxDraws, f.drawCalls);
    const double span = f.now - mWindowStart;
    // Averages are taken only here, so the shown figures hold still between windows: 30 frames
    // over 0.5 s give 60 fps. mWindowFrames is at least 1 at this point, so the divisions are
    // defined. Draw calls keep the window's maximum instead of a mean.
    if (span >= 0.5) {
        mFps = mWindowFrames / span;
        mCpuMs = mWindowCpu / mWindowFrames;
        mProcessMs = (processNow - mWindowProcessStart) * 1000 / mWindowFrames;
        mFill = mWindowFill / mWindowFrames;
        mDraws = mWindowMaxDraws;
        // Sampled once per window, as it means reading a file under /proc.
        mPeakAnonymous = std::max(mPeakAnonymous, anonymousResidentBytes());
        mWindowStart = f.now;
        mWindowProcessStart = processNow;
        mWindowFrames = 0;
        mWindowCpu = 0;
        mWindowFill = 0;
        mWindowMaxDraws = 0;
        mDirty = true;
    }
}

std::string StatsOverlay::text() const {
    constexpr double MB = 1024.0 * 1024.0;
    return engine::formatString(
        "fps %.1f  cpu %.2f ms (process %.1f)  draws %zu  fill %.2fx  mem %.1f MB", mFps, mCpuMs,
        mProcessMs, mDraws, mFill, residentBytes() / MB);
}

void StatsOverlay::draw(engine::Renderer& renderer) {
    // Made at the first draw rather than in the constructor; if creation fails, the next draw
    // tries again.
    if (!mLabel) {
        mLabel = engine::Label::createWithSystemFont("", "DejaVu Sans", 9);
        if (!mLabel) return;
        mLabel->setAnchorPoint(engine::Vec2(0, 1));
        mLabel->setTextColor(engine::Color4B(255, 255, 255, 255));
        mLabel->enableOutline(engine::Color4B(0, 0, 0, 255), 1);
    }
    // The text, with its memory reading, is rebuilt only after a window has closed.
    if (mDirty) {
        mLabel->setString(text());
        mDirty = false;
    }
    const engine::Size design = engine::Director::getInstance()->getWinSize();
    mLabel->setPosition(engine::Vec2(2, design.height - 2));
    // Visited directly with an identity transform, so the overlay needs no place in the scene and
    // lands at design coordinates.
    mLabel->visit(renderer, engine::AffineTransform::IDENTITY, 0);
}

std::string StatsOverlay::summary() const {
    const double seconds = mRunEnd - mRunStart;
    // Frames are counted at their times, so n frames span n - 1 intervals: 61 frames over 1 s are
    // 60 fps.
    const double fps = seconds > 0 && mFrames > 1 ? (mFrames - 1) / seconds : 0;
    // The first recent frame only gives the CPU time the others start from.
    const size_t steadyFrames = mRecent.size() > 1 ? mRecent.size() - 1 : 0;
    double filledSum = 0, screenSum = 0;
    for (size_t i = 1; i < mRecent.size(); ++i) {
        filledSum += mRecent[i].filled;
        screenSum += mRecent[i].screen;
    }
    // The CPU readings are running totals, so the last minus the first covers all steady frames.
    const double processMs =
        steadyFrames > 0
            ? (mRecent.back().processCpu - mRecent.front().processCpu) * 1000 / steadyFrames
            : 0;
    const double filled = steadyFrames > 0 ? filledSum / steadyFrames : 0;
    // A ratio of sums, so frames with a larger screen weigh more, unlike the mean of per-frame
    // ratios in frame().
    const double fill = screenSum > 0 ? filledSum / screenSum : 0;
    return engine::formatString(
        "stats: %zu frames, %.1f fps, cpu %.2f ms per frame (worst %.2f), process cpu %.2f ms "
        "per frame (last %zu frames), at most %zu draw calls, %.0f pixels filled per frame "
        "(%.2fx the screen), "
        "last frame %zu quads (%zu covered, %zu copied from the unchanged backgrounds), "
        "peak memory %.1f MB (own memory %.1f MB at most), first frame after %.0f ms",
        mFrames, fps, mFrames ? mTotalCpu / mFrames : 0.0, mWorstCpu, processMs, steadyFrames,
        mMaxDraws, filled, fill, mLast.quads, mLast.culledQuads, mLast.cachedQuads,
        peakResidentBytes() / (1024.0 * 1024.0),
        std::max(mPeakAnonymous, anonymousResidentBytes()) / (1024.0 * 1024.0), mFirstFrameMs);
}

// The second number in statm is the resident size in pages, hence the page size; 0 when it cannot
// be read.
size_t StatsOverlay::residentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

double StatsOverlay::processCpuSeconds() {
    timespec ts{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return 0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

namespace {

// A "Name:   123 kB" line of /proc/self/status, in bytes.
size_t statusField(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon must follow the name directly, or a name would also match longer fields that
        // begin with it.
        if (line.rfind(name, 0) == 0 && line.size() > name.size() && line[name.size()] == ':') {
            std::istringstream in(line.substr(name.size() + 1));
            size_t kb = 0;
            in >> kb;
            // The kernel gives the figure in units of 1024 bytes: 123 kB becomes 125952.
            return kb * 1024;
        }
    }
    return 0;
}

}  // namespace

// The kernel keeps this peak itself, so one reading at the end is enough.
size_t StatsOverlay::peakResidentBytes() {
    return statusField("VmHWM");
}

// This is the current value, not a peak, which is why frame() samples it and summary() takes one
// more reading.
size_t StatsOverlay::anonymousResidentBytes() {
    return statusField("RssAnon");
}
