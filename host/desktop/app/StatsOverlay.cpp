// Frame figures gathered per second and drawn with a label.
#include "host/desktop/app/StatsOverlay.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/ui/Label.h"

StatsOverlay::StatsOverlay() = default;
StatsOverlay::~StatsOverlay() = default;

void StatsOverlay::frame(double cpuMs, size_t drawCalls, double now) {
    if (mRunStart < 0) mRunStart = now;
    mRunEnd = now;
    ++mFrames;
    mTotalCpu += cpuMs;
    mWorstCpu = std::max(mWorstCpu, cpuMs);
    mMaxDraws = std::max(mMaxDraws, drawCalls);

    if (mWindowStart < 0) mWindowStart = now;
    ++mWindowFrames;
    mWindowCpu += cpuMs;
    mWindowMaxDraws = std::max(mWindowMaxDraws, drawCalls);
    const double span = now - mWindowStart;
    if (span >= 0.5) {
        mFps = mWindowFrames / span;
        mCpuMs = mWindowCpu / mWindowFrames;
        mDraws = mWindowMaxDraws;
        mPeakAnonymous = std::max(mPeakAnonymous, anonymousResidentBytes());
        mWindowStart = now;
        mWindowFrames = 0;
        mWindowCpu = 0;
        mWindowMaxDraws = 0;
        mDirty = true;
    }
}

std::string StatsOverlay::text() const {
    constexpr double MB = 1024.0 * 1024.0;
    return engine::formatString("fps %.1f  cpu %.2f ms  draws %zu  mem %.1f MB (own %.1f)", mFps,
                                mCpuMs, mDraws, residentBytes() / MB,
                                anonymousResidentBytes() / MB);
}

void StatsOverlay::draw(engine::Renderer& renderer) {
    if (!mLabel) {
        mLabel = engine::Label::createWithSystemFont("", "DejaVu Sans", 9);
        if (!mLabel) return;
        mLabel->setAnchorPoint(engine::Vec2(0, 1));
        mLabel->setTextColor(engine::Color4B(255, 255, 255, 255));
        mLabel->enableOutline(engine::Color4B(0, 0, 0, 255), 1);
    }
    if (mDirty) {
        mLabel->setString(text());
        mDirty = false;
    }
    const engine::Size design = engine::Director::getInstance()->getWinSize();
    mLabel->setPosition(engine::Vec2(2, design.height - 2));
    mLabel->visit(renderer, engine::AffineTransform::IDENTITY, 0);
}

std::string StatsOverlay::summary() const {
    const double seconds = mRunEnd - mRunStart;
    const double fps = seconds > 0 && mFrames > 1 ? (mFrames - 1) / seconds : 0;
    return engine::formatString(
        "stats: %zu frames, %.1f fps, cpu %.2f ms per frame (worst %.2f), at most %zu draw calls, "
        "peak memory %.1f MB (own memory %.1f MB at most), first frame after %.0f ms",
        mFrames, fps, mFrames ? mTotalCpu / mFrames : 0.0, mWorstCpu, mMaxDraws,
        peakResidentBytes() / (1024.0 * 1024.0),
        std::max(mPeakAnonymous, anonymousResidentBytes()) / (1024.0 * 1024.0), mFirstFrameMs);
}

size_t StatsOverlay::residentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

namespace {

// A "Name:   123 kB" line of /proc/self/status, in bytes.
size_t statusField(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name, 0) == 0 && line.size() > name.size() && line[name.size()] == ':') {
            std::istringstream in(line.substr(name.size() + 1));
            size_t kb = 0;
            in >> kb;
            return kb * 1024;
        }
    }
    return 0;
}

}  // namespace

size_t StatsOverlay::peakResidentBytes() {
    return statusField("VmHWM");
}

size_t StatsOverlay::anonymousResidentBytes() {
    return statusField("RssAnon");
}
