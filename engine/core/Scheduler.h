// Timed and per-frame callbacks of the frame loop, plus the queue other threads use to hand work to
// the main thread.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace engine {

using SchedulerFunc = std::function<void(float dt)>;

// A repeat count meaning "until unscheduled".
inline constexpr unsigned REPEAT_FOREVER = UINT_MAX - 1;

// Runs callbacks keyed by (target, key) on the frame loop. A target is any address (usually a
// Node); the scheduler never dereferences it. Callbacks may schedule, unschedule (themselves,
// other timers, whole targets) and pause targets freely: the bookkeeping is only freed once the
// frame's update is done. Ordering is deterministic: per-frame updates by priority (lower first,
// ties in scheduling order), then timers by target in the order targets first scheduled, and
// within a target in scheduling order. Everything but performFunctionInMainThread is main-thread
// only.
class Scheduler {
  public:
    // The most firings a timer catches up in one update after a long frame; the rest is dropped
    // so that a suspended game does not replay minutes of timers at once.
    static constexpr unsigned MAX_CATCH_UP = 100;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Fires `f` every `interval` seconds (0: every frame) after a first wait of `delay`; it fires
    // 1 + `repeat` times in total, or forever with REPEAT_FOREVER. Scheduling an existing key of
    // the target replaces that timer. `paused` applies when the target is new to the scheduler;
    // a known target keeps its state.
    void schedule(SchedulerFunc f, void* target, float interval, unsigned repeat, float delay,
                  bool paused, const std::string& key);
    void schedule(SchedulerFunc f, void* target, float interval, bool paused,
                  const std::string& key);
    void scheduleOnce(SchedulerFunc f, void* target, float delay, const std::string& key);
    // Calls `f` once every frame with the frame's dt, ordered by `priority` (lower first). A target
    // has at most one; scheduling again replaces it.
    void scheduleUpdate(void* target, int priority, bool paused, SchedulerFunc f);

    void unschedule(const std::string& key, void* target);
    void unscheduleUpdate(void* target);
    // Drops the target's timers, its per-frame update and its paused state.
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();

    bool isScheduled(const std::string& key, const void* target) const;
    bool isUpdateScheduled(const void* target) const;

    // A paused target's timers do not advance and its update is not called. Pausing a target the
    // scheduler does not know yet is remembered for when it schedules something.
    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    // Scales every dt the scheduler hands out (the director passes the same scaled dt to the
    // action manager). Negative values count as 0.
    void setTimeScale(float scale);
    float getTimeScale() const { return mTimeScale; }

    // Thread-safe: queues `f` to run on the main thread at the start of the next update().
    void performFunctionInMainThread(std::function<void()> f);
    // True on the thread that steps the frame loop (before the first update: the thread that
    // made the scheduler). Any thread may ask.
    bool isMainThread() const { return std::this_thread::get_id() == mMainThread.load(); }

    // One frame: the main-thread queue first, then per-frame updates (priority order), then
    // interval timers. `dt` is scaled by the time scale.
    void update(float dt);

  private:
    struct Timer;
    struct UpdateEntry;
    struct TargetEntry;

    static bool updateOrder(const std::unique_ptr<UpdateEntry>& a,
                            const std::unique_ptr<UpdateEntry>& b);
    TargetEntry* findTarget(const void* target) const;
    TargetEntry* findOrAddTarget(void* target, bool paused);
    Timer* findTimer(const TargetEntry& entry, const std::string& key) const;
    // Both return what the caller must destroy last, once the containers are consistent
    // (destroying a callback may run destructors that call back in); empty during update().
    std::unique_ptr<Timer> removeTimer(TargetEntry& entry, Timer& timer);
    std::unique_ptr<UpdateEntry> removeUpdate(TargetEntry& entry);
    // Frees the target's record when nothing keeps it (no live timer, no update, not paused);
    // during update() that waits for the end of the frame.
    void releaseTargetIfUnused(TargetEntry& entry);
    void stepTimer(TargetEntry& entry, Timer& timer, double dt);
    void fire(Timer& timer, double dt);
    void compact();
    void runMainThreadFunctions();

    std::vector<std::unique_ptr<TargetEntry>> mTargets;  // first-scheduled order
    std::unordered_map<const void*, TargetEntry*> mTargetIndex;
    std::vector<std::unique_ptr<UpdateEntry>> mUpdates;         // sorted by (priority, sequence)
    std::vector<std::unique_ptr<UpdateEntry>> mPendingUpdates;  // added during update()
    uint64_t mSequence = 0;
    uint64_t mFrame = 0;
    int mUpdateDepth = 0;
    bool mNeedsCompaction = false;
    float mTimeScale = 1.0f;

    std::mutex mMainThreadMutex;
    std::vector<std::function<void()>> mMainThreadFunctions;
    // Set with the list filled, so that a frame with nothing queued takes no lock.
    std::atomic<bool> mMainThreadFunctionsQueued{false};
    std::atomic<std::thread::id> mMainThread{std::this_thread::get_id()};
};

}  // namespace engine
