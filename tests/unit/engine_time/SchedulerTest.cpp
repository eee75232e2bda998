// Scheduler: firing counts in virtual time, ordering, pausing, changes from inside callbacks and
// the main-thread queue.
#include "engine/core/Scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

namespace engine {
namespace {

// Drives a Scheduler by hand with made-up frame times and compares what its callbacks recorded, so
// no result depends on a real clock. Tests build their own Scheduler and use the addresses of
// three namespace-scope integers as targets; the integers' values are not read. FireLog and
// runFrames share a frame counter: it goes up just before update, so a callback stores the number
// of the frame that fired it. The later tests post functions from worker threads, which run inside
// update, and release callbacks whose captures call back into the scheduler.
constexpr float FRAME = 1.0f / 60.0f;

// Distinct addresses to use as targets.
int targetA, targetB, targetC;

// Frame numbers (1-based) at which a callback fired.
struct FireLog {
    int frame = 0;
    std::vector<int> frames;
    // The lambda keeps a pointer to this log, so the log must stay at its address for as long as
    // the scheduler may still fire the callback.
    SchedulerFunc callback() {
        return [this](float) { frames.push_back(frame); };
    }
};

// Counting before the update makes the first update frame 1. A second call on the same log carries
// the numbering on instead of restarting it.
void runFrames(Scheduler& s, FireLog& log, int frames, float dt = FRAME) {
    for (int i = 0; i < frames; ++i) {
        ++log.frame;
        s.update(dt);
    }
}

struct TimerCase {
    const char* name;
    float interval;
    // Counts the firings after the first one: a repeat of 2 gives three entries in expected, and 0
    // gives one.
    unsigned repeat;
    // A delay stands in for the first interval and is not added to it: 0.5 s with an interval of
    // 0.1 s fires at frame 30, then at 36 and 42. Zero means that the first firing waits one
    // normal interval.
    float delay;
    int frames;
    std::vector<int> expected;
};

TEST(Scheduler, FiresOncePerIntervalWithDelayAndRepeat) {
    // At 60 frames a second, 0.1 s is 6 frames, 0.05 s is 3 and 0.2 s is 12. An interval of 0
    // fires once in every frame.
    const std::vector<TimerCase> cases = {
        {"0.1 s forever", 0.1f, REPEAT_FOREVER, 0.0f, 30, {6, 12, 18, 24, 30}},
        {"0.1 s, 2 repeats", 0.1f, 2, 0.0f, 60, {6, 12, 18}},
        {"delay then interval", 0.1f, 2, 0.5f, 60, {30, 36, 42}},
        {"every frame, 4 repeats", 0.0f, 4, 0.0f, 10, {1, 2, 3, 4, 5}},
        {"every frame after a delay", 0.0f, 2, 0.05f, 10, {3, 4, 5}},
        {"once after 0.2 s", 0.0f, 0, 0.2f, 30, {12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler s;
        FireLog log;
        s.schedule(log.callback(), &targetA, c.interval, c.repeat, c.delay, false, "t");
        runFrames(s, log, c.frames);
        EXPECT_EQ(log.frames, c.expected);
        // A timer with a finite repeat count removes itself after its last firing, so its key must
        // be gone by now.
        if (c.repeat != REPEAT_FOREVER) {
            EXPECT_FALSE(s.isScheduled("t", &targetA));
        }
    }
}

TEST(Scheduler, LongFrameCatchesUpUpToTheCap) {
    Scheduler s;
    int fired = 0;
    std::vector<float> dts;
    s.schedule([&](float dt) { ++fired, dts.push_back(dt); }, &targetA, 0.1f, false, "t");
    // One update of 1 s covers ten intervals of 0.1 s. The callback runs ten times and its first
    // call is given the interval, 0.1, not the length of the frame.
    s.update(1.0f);
    EXPECT_EQ(fired, 10);
    EXPECT_FLOAT_EQ(dts.front(), 0.1f);

    fired = 0;
    // About 10000 firings are due here, and the cap limits how many run in one update.
    s.update(1000.0f);
    EXPECT_EQ(fired, static_cast<int>(Scheduler::MAX_CATCH_UP));
    // The dropped backlog does not come back in the next frame.
    fired = 0;
    // Half an interval can complete at most one firing, depending on the fraction left over, hence
    // the upper bound instead of an exact count.
    s.update(0.05f);
    EXPECT_LE(fired, 1);
}

TEST(Scheduler, OrdersUpdatesByPriorityThenTimersByTargetAndKey) {
    Scheduler s;
    std::vector<std::string> order;
    // The name is captured by value because the parameter is gone once note returns, while order
    // is shared by reference.
    auto note = [&](std::string what) { return [&order, what](float) { order.push_back(what); }; };
    // B2 is scheduled after A1 but runs before it: timers are grouped by target, and B became a
    // target first.
    s.schedule(note("B1"), &targetB, 0.0f, false, "1");
    s.schedule(note("A1"), &targetA, 0.0f, false, "1");
    s.schedule(note("B2"), &targetB, 0.0f, false, "2");
    // Updates run before timers although they are added last here. The lower priority goes first,
    // and the two at 5 keep the order in which they were added, C before B.
    s.scheduleUpdate(&targetC, 5, false, note("update C +5"));
    s.scheduleUpdate(&targetA, -1, false, note("update A -1"));
    s.scheduleUpdate(&targetB, 5, false, note("update B +5"));
    s.update(FRAME);
    const std::vector<std::string> expected = {"update A -1", "update C +5", "update B +5",
                                               "B1",          "B2",          "A1"};
    EXPECT_EQ(order, expected);
}

TEST(Scheduler, PausedTargetDoesNotAdvance) {
    Scheduler s;
    FireLog a, b;
    int updates = 0;
    s.schedule(a.callback(), &targetA, 0.1f, false, "t");
    s.scheduleUpdate(&targetA, 0, false, [&](float) { ++updates; });
    s.schedule(b.callback(), &targetB, 0.1f, true, "t");  // new target, paused from the start
    EXPECT_TRUE(s.isTargetPaused(&targetB));

    // Only a.frame is advanced, since b is checked just for being empty.
    for (int i = 0; i < 3; ++i) ++a.frame, s.update(FRAME);
    s.pauseTarget(&targetA);
    // These 60 frames last 1 s, enough for ten firings if the paused target still gathered time.
    for (int i = 0; i < 60; ++i) ++a.frame, s.update(FRAME);
    EXPECT_TRUE(a.frames.empty());
    EXPECT_EQ(updates, 3);
    s.resumeTarget(&targetA);
    // Three frames were accumulated before the pause; three more reach 0.1 s.
    for (int i = 0; i < 3; ++i) ++a.frame, s.update(FRAME);
    // 3 frames before the pause, 60 during it and 3 after it make 66.
    EXPECT_EQ(a.frames, std::vector<int>{66});
    EXPECT_TRUE(b.frames.empty());
}

TEST(Scheduler, PauseIsRememberedForTargetsNotYetScheduledAndDroppedByUnscheduleAll) {
    Scheduler s;
    s.pauseTarget(&targetA);
    int fired = 0;
    // The paused argument is false, yet the earlier pauseTarget still holds for this target.
    s.schedule([&](float) { ++fired; }, &targetA, 0.0f, false, "t");
    s.update(FRAME);
    EXPECT_EQ(fired, 0);
    s.unscheduleAllForTarget(&targetA);
    EXPECT_FALSE(s.isTargetPaused(&targetA));
}

TEST(Scheduler, UnschedulingFromInsideCallbacks) {
    Scheduler s;
    std::vector<std::string> order;
    s.schedule(
        [&](float) {
            order.push_back("self");
            // Removes the timer whose callback is running at this moment.
            s.unschedule("self", &targetA);
        },
        &targetA, 0.0f, false, "self");
    s.schedule(
        [&](float) {
            order.push_back("killer");
            s.unschedule("victim", &targetA);  // later in the same target
            s.unscheduleAllForTarget(&targetB);
        },
        &targetA, 0.0f, false, "killer");
    s.schedule([&](float) { order.push_back("victim"); }, &targetA, 0.0f, false, "victim");
    s.schedule([&](float) { order.push_back("B"); }, &targetB, 0.0f, false, "b");
    s.scheduleUpdate(&targetB, 0, false, [&](float) { order.push_back("B update"); });

    s.update(FRAME);
    s.update(FRAME);
    // In the first frame the update of B runs before any timer, then self and killer; victim and b
    // are removed before their turn. In the second frame only killer is left.
    const std::vector<std::string> expected = {"B update", "self", "killer", "killer"};
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(s.isScheduled("self", &targetA));
    EXPECT_FALSE(s.isUpdateScheduled(&targetB));
}

TEST(Scheduler, UnscheduleAllFromInsideACallbackStopsTheRestOfTheFrame) {
    Scheduler s;
    int later = 0;
    s.schedule([&](float) { s.unscheduleAll(); }, &targetA, 0.0f, false, "all");
    s.schedule([&](float) { ++later; }, &targetA, 0.0f, false, "later");
    s.schedule([&](float) { ++later; }, &targetB, 0.0f, false, "other");
    s.update(FRAME);
    // A second frame shows that the cleared timers do not come back later.
    s.update(FRAME);
    EXPECT_EQ(later, 0);
    EXPECT_FALSE(s.isScheduled("all", &targetA));
}

TEST(Scheduler, CallbacksScheduledDuringAFrameStartWithTheNextOne) {
    Scheduler s;
    FireLog log;
    bool added = false;
    s.schedule(
        [&](float) {
            // The adder itself fires in every frame, so without this guard it would schedule the
            // three callbacks again in frame 2.
            if (added) return;
            added = true;
            s.schedule(log.callback(), &targetA, 0.0f, false, "new");  // same target, later key
            s.schedule(log.callback(), &targetB, 0.0f, false, "new");  // new target
            s.scheduleUpdate(&targetC, -10, false, log.callback());
        },
        &targetA, 0.0f, false, "adder");
    runFrames(s, log, 1);
    EXPECT_TRUE(log.frames.empty());
    runFrames(s, log, 1);
    // Three callbacks share one log, so frame 2 appears three times and frame 1 not at all.
    EXPECT_EQ(log.frames, (std::vector<int>{2, 2, 2}));
}

TEST(Scheduler, OneShotMayRescheduleItsOwnKey) {
    Scheduler s;
    FireLog log;
    // The function captures itself by reference in order to pass itself on, so this variable must
    // outlive the run.
    std::function<void(float)> again = [&](float) {
        log.frames.push_back(log.frame);
        // Scheduling happens while the old one-shot under this key is still finishing. Its
        // clean-up must not take the new timer with it, or the log would end at frame 6. The size
        // check stops the chain at three firings.
        if (log.frames.size() < 3) s.scheduleOnce(again, &targetA, 0.1f, "again");
    };
    s.scheduleOnce(again, &targetA, 0.1f, "again");
    runFrames(s, log, 60);
    EXPECT_EQ(log.frames, (std::vector<int>{6, 12, 18}));
}

TEST(Scheduler, SchedulingAnExistingKeyReplacesTheTimer) {
    Scheduler s;
    std::vector<int> fired;
    s.schedule([&](float) { fired.push_back(1); }, &targetA, 0.0f, false, "k");
    // The same target and key replace the first callback, so a single frame records 2 alone.
    s.schedule([&](float) { fired.push_back(2); }, &targetA, 0.0f, false, "k");
    s.update(FRAME);
    EXPECT_EQ(fired, std::vector<int>{2});
}

TEST(Scheduler, TimeScaleStretchesTime) {
    Scheduler s;
    FireLog log;
    float seen = 0;
    s.setTimeScale(0.5f);
    s.schedule(log.callback(), &targetA, 0.1f, false, "t");
    s.scheduleUpdate(&targetB, 0, false, [&](float dt) { seen = dt; });
    // At half speed 0.1 s takes 12 frames instead of 6. The update callback receives the scaled
    // time too.
    runFrames(s, log, 24);
    EXPECT_EQ(log.frames, (std::vector<int>{12, 24}));
    EXPECT_FLOAT_EQ(seen, FRAME / 2);
    // A negative scale is clamped to 0, so time cannot run backwards.
    s.setTimeScale(-1.0f);
    EXPECT_EQ(s.getTimeScale(), 0.0f);
}

TEST(Scheduler, FunctionsFromOtherThreadsRunOnTheMainThreadInOrder) {
    Scheduler s;
    std::vector<int> ran;
    std::vector<std::thread::id> threads;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            // The index is captured by value, as the loop variable has moved on by the time the
            // function runs.
            s.performFunctionInMainThread([&, i] {
                ran.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        }
    });
    // Joining first means that all 100 functions are queued before the update and that nothing
    // else touches the vectors while they are read.
    worker.join();
    EXPECT_TRUE(ran.empty());
    s.update(FRAME);
    ASSERT_EQ(ran.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[i], i);
    for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());

    // Posted while draining: waits for the next frame.
    bool inner = false;
    s.performFunctionInMainThread([&] { s.performFunctionInMainThread([&] { inner = true; }); });
    s.update(FRAME);
    EXPECT_FALSE(inner);
    s.update(FRAME);
    EXPECT_TRUE(inner);
}

TEST(Scheduler, FunctionsPostedConcurrentlyAllRun) {
    Scheduler s;
    // A plain int is enough because the increments run inside update, on the main thread, and not
    // in the workers.
    int ran = 0;
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < 250; ++i) s.performFunctionInMainThread([&] { ++ran; });
        });
    }
    // The main thread keeps stepping while the workers post.
    for (int frame = 0; frame < 50; ++frame) s.update(FRAME);
    // Workers may post after the last stepped frame, so one more update after the join drains the
    // rest: 4 times 250 is 1000.
    for (auto& w : workers) w.join();
    s.update(FRAME);
    EXPECT_EQ(ran, 1000);
}

// An object whose destructor talks to the scheduler, as a node does.
class Probe : public Ref {
  public:
    Probe(Scheduler& s, bool& destroyed) : mScheduler(s), mDestroyed(destroyed) {}
    ~Probe() override {
        // Timers hold the target as a bare address, so the object removes its entries before that
        // address becomes invalid.
        mScheduler.unscheduleAllForTarget(this);
        mDestroyed = true;
    }

  private:
    Scheduler& mScheduler;
    bool& mDestroyed;
};

TEST(Scheduler, ReleasingACallbackWhoseCaptureCallsBackIsSafe) {
    Scheduler s;
    bool destroyed = false;
    {
        auto probe = makeRef<Probe>(s, destroyed);
        // This timer names the probe only as its target and does not keep it alive.
        s.schedule([](float) {}, probe.get(), 0.0f, false, "own");
        // The last reference lives in this one-shot; freeing it re-enters the scheduler.
        s.scheduleOnce([probe](float) {}, &targetA, 0.0f, "once");
    }
    EXPECT_FALSE(destroyed);
    // The one-shot fires and is dropped, which releases the last reference and runs the destructor
    // in the middle of the update.
    s.update(FRAME);
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(s.isScheduled("once", &targetA));

    // Outside an update too.
    destroyed = false;
    {
        auto probe = makeRef<Probe>(s, destroyed);
        s.schedule([probe](float) {}, &targetB, 0.0f, false, "hold");
    }
    // Here the release happens within unschedule itself, and the destructor calls the scheduler
    // again before that call returns.
    s.unschedule("hold", &targetB);
    EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace engine
