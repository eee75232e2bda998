// The --stats overlay: frames per second, CPU milliseconds per frame, draw calls and resident
// memory, in a corner of the design area, and a summary line for the log at exit.
#pragma once

#include <cstddef>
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

    // One finished frame: `cpuMs` is the time the frame step took (update and draw submission),
    // `now` seconds on a steady clock.
    void frame(double cpuMs, size_t drawCalls, double now);
    // Draws the text (refreshed twice a second).
    void draw(engine::Renderer& renderer);

    void setFirstFrameMs(double ms) { mFirstFrameMs = ms; }
    // "fps 60.0  cpu 1.23 ms  draws 7  mem 54.1 MB (own 30.2)"
    std::string text() const;
    // The figures of the whole run: average and worst frame, peak memory, first frame.
    std::string summary() const;

    // From /proc/self/statm and /proc/self/status; 0 when unreadable. The anonymous part is the
    // process's own memory, without mapped libraries (a software GL driver maps ~60 MB).
    static size_t residentBytes();
    static size_t peakResidentBytes();
    static size_t anonymousResidentBytes();

  private:
    engine::RefPtr<engine::Label> mLabel;
    double mWindowStart = -1;
    int mWindowFrames = 0;
    double mWindowCpu = 0;
    size_t mWindowMaxDraws = 0;
    double mFps = 0, mCpuMs = 0;
    size_t mDraws = 0;
    bool mDirty = true;
    // Whole run.
    size_t mFrames = 0;
    double mTotalCpu = 0, mWorstCpu = 0;
    size_t mMaxDraws = 0;
    size_t mPeakAnonymous = 0;
    double mRunStart = -1, mRunEnd = 0;
    double mFirstFrameMs = -1;
};
