// The --stats overlay: frames per second, CPU milliseconds per frame (the main thread's step and
// the whole process, a software GL driver's threads included), draw calls, filled pixels and
// resident memory, in a corner of the design area, and a summary line for the log at exit.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "engine/base/RefPtr.h"

namespace engine {
class Label;
class Renderer;
}  // namespace engine

class StatsOverlay {
  public:
    StatsOverlay();
    ~StatsOverlay();

    // What one finished frame did.
    struct Frame {
        double cpuMs = 0;  // the frame step on the main thread (update, draw submission)
        size_t drawCalls = 0;
        double filledPixels = 0;  // window pixels the frame's quads filled
        double screenPixels = 0;  // pixels of the design area in the window
        size_t quads = 0;         // quads the frame submitted
        size_t culledQuads = 0;   // of them, not drawn: covered by later opaque quads
        size_t cachedQuads = 0;   // of them, copied from the picture of the unchanged backgrounds
        double now = 0;           // seconds on the steady clock
    };
    void frame(const Frame& frame);
    // Draws the text (refreshed twice a second).
    void draw(engine::Renderer& renderer);

    void setFirstFrameMs(double ms) { mFirstFrameMs = ms; }
    // "fps 60.0  cpu 1.23 ms (process 4.56)  draws 7  fill 2.1x  mem 54.1 MB"
    std::string text() const;
    // The figures of the whole run: average and worst frame, process CPU per frame once the
    // game runs steadily, fill, peak memory, first frame.
    std::string summary() const;

    // From /proc/self/statm and /proc/self/status; 0 when unreadable. The anonymous part is the
    // process's own memory, without mapped libraries (a software GL driver maps ~60 MB).
    static size_t residentBytes();
    static size_t peakResidentBytes();
    static size_t anonymousResidentBytes();
    // CPU seconds of every thread of the process so far.
    static double processCpuSeconds();

    // The steady figures are those of the run's last frames: the screen that is up by then,
    // without the launch, a splash screen or the loading of the next screen.
    static constexpr size_t STEADY_FRAMES = 120;

  private:
    engine::RefPtr<engine::Label> mLabel;
    double mWindowStart = -1;
    int mWindowFrames = 0;
    double mWindowCpu = 0;
    double mWindowProcessStart = 0;
    double mWindowFill = 0;
    size_t mWindowMaxDraws = 0;
    double mFps = 0, mCpuMs = 0, mProcessMs = 0, mFill = 0;
    size_t mDraws = 0;
    bool mDirty = true;
    // Whole run.
    size_t mFrames = 0;
    double mTotalCpu = 0, mWorstCpu = 0;
    size_t mMaxDraws = 0;
    size_t mPeakAnonymous = 0;
    double mRunStart = -1, mRunEnd = 0;
    double mFirstFrameMs = -1;
    // The last frames: process CPU seconds at their end, pixels filled, screen pixels.
    struct Recent {
        double processCpu = 0, filled = 0, screen = 0;
    };
    std::deque<Recent> mRecent;
    Frame mLast;
};
