// Timers and per-frame callbacks of the frame loop.
#include "engine/core/Scheduler.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Frame times summed in float drift by a few ulps; a frame landing on an interval within this
// counts as reaching it (six frames of 1/60 s make a 0.1 s timer fire on the sixth).
constexpr double TIME_EPSILON = 1e-6;

}  // namespace

// Runs timers and per-frame updates from update(), with one TargetEntry per target address, found
// through mTargetIndex. Each entry owns its timers, while its update lives in the sorted mUpdates
// list or, when added mid-frame, in mPendingUpdates. While mUpdateDepth is above zero, removal
// only sets flags, so the walk and the running callback keep valid pointers; compact() then frees
// the flagged records. Outside update(), removal is immediate, but the removed object is destroyed
// last because its destructor may call back into the scheduler.
struct Scheduler::Timer {
    SchedulerFunc func;
    std::string key;
    double interval = 0.0;
    double delay = 0.0;
    // Scaled seconds gathered towards the delay while useDelay is set, and towards the next
    // interval after that.
    double elapsed = 0.0;
    unsigned repeat = 0;
    unsigned timesExecuted = 0;
    bool useDelay = false;
    bool removed = false;
    // The first frame this timer takes part in (timers scheduled during an update wait for
    // the next one).
    uint64_t startFrame = 0;
};

struct Scheduler::UpdateEntry {
    SchedulerFunc func;
    // Raw pointer used to read the paused flag; compact() unlinks flagged updates before it drops
    // target records.
    TargetEntry* owner = nullptr;
    int priority = 0;
    uint64_t sequence = 0;
    bool removed = false;
};

// The record of one target. It stays while it has a live timer, an update or a pause to remember,
// and its heap address stays fixed when mTargets grows.
struct Scheduler::TargetEntry {
    void* target = nullptr;
    std::vector<std::unique_ptr<Timer>> timers;
    // Points into mUpdates or mPendingUpdates, which own the object; null as soon as the update is
    // removed.
    UpdateEntry* update = nullptr;
    bool paused = false;
};

bool Scheduler::updateOrder(const std::unique_ptr<UpdateEntry>& a,
                            const std::unique_ptr<UpdateEntry>& b) {
    if (a->priority != b->priority) return a->priority < b->priority;
    // Sequence numbers grow with each scheduleUpdate call, so equal priorities keep scheduling
    // order.
    return a->sequence < b->sequence;
}

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() {
    // Callbacks may hold objects whose destructors talk to the scheduler: empty the containers
    // first, destroy their contents afterwards.
    auto targets = std::move(mTargets);
    auto updates = std::move(mUpdates);
    auto pending = std::move(mPendingUpdates);
    mTargets.clear();
    mUpdates.clear();
    mPendingUpdates.clear();
    mTargetIndex.clear();
}

Scheduler::TargetEntry* Scheduler::findTarget(const void* target) const {
    auto it = mTargetIndex.find(target);
    return it == mTargetIndex.end() ? nullptr : it->second;
}

Scheduler::TargetEntry* Scheduler::findOrAddTarget(void* target, bool paused) {
    if (TargetEntry* entry = findTarget(target)) return entry;
    auto entry = std::make_unique<TargetEntry>();
    entry->target = target;
    entry->paused = paused;
    TargetEntry* raw = entry.get();
    mTargets.push_back(std::move(entry));
    mTargetIndex.emplace(target, raw);
    return raw;
}

Scheduler::Timer* Scheduler::findTimer(const TargetEntry& entry, const std::string& key) const {
    for (const auto& timer : entry.timers) {
        // Skipping flagged timers lets a key removed during this frame be scheduled again at once,
        // beside the old timer that awaits compaction.
        if (!timer->removed && timer->key == key) return timer.get();
    }
    return nullptr;
}

void Scheduler::schedule(SchedulerFunc f, void* target, float interval, unsigned repeat,
                         float delay, bool paused, const std::string& key) {
    if (!f) return;
    TargetEntry* entry = findOrAddTarget(target, paused);
    // Holds the old timer until the function returns, so that destroying its callback happens
    // after the new timer is in place.
    std::unique_ptr<Timer> replaced;
    if (Timer* old = findTimer(*entry, key)) replaced = removeTimer(*entry, *old);

    auto timer = std::make_unique<Timer>();
    timer->func = std::move(f);
    timer->key = key;
    timer->interval = std::max(0.0, static_cast<double>(interval));
    timer->delay = std::max(0.0, static_cast<double>(delay));
    timer->useDelay = timer->delay > 0.0;
    timer->repeat = repeat;
    // During an update mFrame is the current frame, so a timer added in frame 7 gets 8 and is
    // skipped until then. Outside an update, 0 lets it join the very next walk.
    timer->startFrame = mUpdateDepth > 0 ? mFrame + 1 : 0;
    entry->timers.push_back(std::move(timer));
}

void Scheduler::schedule(SchedulerFunc f, void* target, float interval, bool paused,
                         const std::string& key) {
    schedule(std::move(f), target, interval, REPEAT_FOREVER, 0.0f, paused, key);
}

void Scheduler::scheduleOnce(SchedulerFunc f, void* target, float delay, const std::string& key) {
    // Repeat 0 means one firing. A positive delay fires the callback once it has passed; with no
    // delay, the zero interval fires it on the first frame the timer takes part in.
    schedule(std::move(f), target, 0.0f, 0, delay, false, key);
}

void Scheduler::scheduleUpdate(void* target, int priority, bool paused, SchedulerFunc f) {
    if (!f) return;
    TargetEntry* entry = findOrAddTarget(target, paused);
    std::unique_ptr<UpdateEntry> replaced = removeUpdate(*entry);

    auto update = std::make_unique<UpdateEntry>();
    update->func = std::move(f);
    update->owner = entry;
    update->priority = priority;
    update->sequence = ++mSequence;
    // Set even when the update is only pending, so removeUpdate and unscheduleAll can flag it
    // before it ever joins mUpdates.
    entry->update = update.get();
    if (mUpdateDepth > 0) {
        // The list is being walked: join it at the end of the frame.
        mPendingUpdates.push_back(std::move(update));
        mNeedsCompaction = true;
    } else {
        // upper_bound finds the place after all entries of equal or lower priority number, which
        // keeps the list sorted without a full sort.
        auto at = std::upper_bound(mUpdates.begin(), mUpdates.end(), update, updateOrder);
        mUpdates.insert(at, std::move(update));
    }
}

std::unique_ptr<Scheduler::Timer> Scheduler::removeTimer(TargetEntry& entry, Timer& timer) {
    timer.removed = true;
    if (mUpdateDepth > 0) {
        // The timer may be the one firing: keep it (and its function) until the frame ends.
        mNeedsCompaction = true;
        return nullptr;
    }
    auto it = std::find_if(entry.timers.begin(), entry.timers.end(),
                           [&](const auto& t) { return t.get() == &timer; });
    if (it == entry.timers.end()) return nullptr;
    std::unique_ptr<Timer> dead = std::move(*it);
    entry.timers.erase(it);
    return dead;
}

std::unique_ptr<Scheduler::UpdateEntry> Scheduler::removeUpdate(TargetEntry& entry) {
    UpdateEntry* update = entry.update;
    if (!update) return nullptr;
    // Cleared at once, even mid-frame, so the target can schedule a new update while the flagged
    // one waits to be freed.
    entry.update = nullptr;
    update->removed = true;
    if (mUpdateDepth > 0) {
        mNeedsCompaction = true;
        return nullptr;
    }
    auto it = std::find_if(mUpdates.begin(), mUpdates.end(),
                           [&](const auto& u) { return u.get() == update; });
    if (it == mUpdates.end()) return nullptr;
    std::unique_ptr<UpdateEntry> dead = std::move(*it);
    mUpdates.erase(it);
    return dead;
}

void Scheduler::releaseTargetIfUnused(TargetEntry& entry) {
    if (mUpdateDepth > 0) {
        mNeedsCompaction = true;
        return;
    }
    // A paused target keeps its record even when empty, since the record is what remembers the
    // pause.
    if (entry.paused || entry.update) return;
    for (const auto& timer : entry.timers) {
        if (!timer->removed) return;
    }
    auto it = std::find_if(mTargets.begin(), mTargets.end(),
                           [&](const auto& t) { return t.get() == &entry; });
    if (it == mTargets.end()) return;
    // Keeps the record alive past the erase: the entry reference and dead->target both point into
    // it.
    std::unique_ptr<TargetEntry> dead = std::move(*it);
    mTargets.erase(it);
    mTargetIndex.erase(dead->target);
}

void Scheduler::unschedule(const std::string& key, void* target) {
    TargetEntry* entry = findTarget(target);
    if (!entry) return;
    if (Timer* timer = findTimer(*entry, key)) {
        // Declared before the release call and destroyed after it, so a callback's destructor sees
        // the target record already settled.
        std::unique_ptr<Timer> dead = removeTimer(*entry, *timer);
        releaseTargetIfUnused(*entry);
    }
}

void Scheduler::unscheduleUpdate(void* target) {
    TargetEntry* entry = findTarget(target);
    if (!entry || !entry->update) return;
    std::unique_ptr<UpdateEntry> dead = removeUpdate(*entry);
    releaseTargetIfUnused(*entry);
}

void Scheduler::unscheduleAllForTarget(void* target) {
    TargetEntry* entry = findTarget(target);
    if (!entry) return;
    // A paused record would survive compaction, so the pause is dropped along with the timers.
    entry->paused = false;
    std::unique_ptr<UpdateEntry> deadUpdate = removeUpdate(*entry);
    if (mUpdateDepth > 0) {
        for (auto& timer : entry->timers) timer->removed = true;
        mNeedsCompaction = true;
        return;
    }
    auto it = std::find_if(mTargets.begin(), mTargets.end(),
                           [&](const auto& t) { return t.get() == entry; });
    // The index and mTargets gain and lose records together, so an entry found in the index is in
    // the list.
    std::unique_ptr<TargetEntry> dead = std::move(*it);
    mTargets.erase(it);
    mTargetIndex.erase(target);
}

void Scheduler::unscheduleAll() {
    if (mUpdateDepth > 0) {
        for (auto& entry : mTargets) {
            entry->paused = false;
            for (auto& timer : entry->timers) timer->removed = true;
            // This reaches pending updates too, because entry->update points at them. Clearing the
            // pointer afterwards lets compaction drop the target.
            if (entry->update) entry->update->removed = true;
            entry->update = nullptr;
        }
        mNeedsCompaction = true;
        return;
    }
    // The contents move into locals that are destroyed at return, when the containers and the
    // index are already empty for destructors that call back.
    auto targets = std::move(mTargets);
    auto updates = std::move(mUpdates);
    mTargets.clear();
    mUpdates.clear();
    mTargetIndex.clear();
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    const TargetEntry* entry = findTarget(target);
    // A timer making its last firing is already flagged, so this returns false for its key inside
    // that callback unless the callback schedules it again.
    return entry && findTimer(*entry, key);
}

bool Scheduler::isUpdateScheduled(const void* target) const {
    const TargetEntry* entry = findTarget(target);
    return entry && entry->update;
}

void Scheduler::pauseTarget(void* target) {
    // The argument covers an unknown target and the assignment a known one. The record then lasts
    // until the target is resumed or everything for it is unscheduled.
    findOrAddTarget(target, true)->paused = true;
}

void Scheduler::resumeTarget(void* target) {
    TargetEntry* entry = findTarget(target);
    if (!entry) return;
    entry->paused = false;
    releaseTargetIfUnused(*entry);
}

bool Scheduler::isTargetPaused(void* target) const {
    const TargetEntry* entry = findTarget(target);
    return entry && entry->paused;
}

void Scheduler::setTimeScale(float scale) {
    // The test is written so that NaN, which fails every comparison, also becomes 0.
    mTimeScale = scale >= 0.0f ? scale : 0.0f;
}

void Scheduler::performFunctionInMainThread(std::function<void()> f) {
    if (!f) return;
    std::lock_guard<std::mutex> lock(mMainThreadMutex);
    mMainThreadFunctions.push_back(std::move(f));
    mMainThreadFunctionsQueued.store(true, std::memory_order_release);
}

void Scheduler::runMainThreadFunctions() {
    if (!mMainThreadFunctionsQueued.load(std::memory_order_acquire)) return;
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(mMainThreadMutex);
        // Swapping the list out lets the functions run without the lock, so one of them may queue
        // another without deadlocking.
        functions.swap(mMainThreadFunctions);
        // Cleared under the same lock that guards the push; otherwise a function queued between
        // the swap and the store could lose its flag and be left waiting.
        mMainThreadFunctionsQueued.store(false, std::memory_order_relaxed);
    }
    // Functions queued while these run wait for the next frame.
    for (auto& f : functions) f();
}

void Scheduler::update(float dt) {
    mMainThread.store(std::this_thread::get_id());
    // Runs before mUpdateDepth rises, so timers and updates scheduled by these functions take part
    // in this same frame and removals are immediate.
    runMainThreadFunctions();
    // Negative and NaN frame times count as 0; a 0.02 s frame at time scale 0.5 hands out 0.01.
    const double scaled = (dt > 0.0f ? static_cast<double>(dt) : 0.0) * mTimeScale;
    const float scaledF = static_cast<float>(scaled);

    ++mFrame;
    ++mUpdateDepth;
    // Added updates wait in mPendingUpdates, so this list only changes by flags during the walk.
    for (size_t i = 0; i < mUpdates.size(); ++i) {
        UpdateEntry* update = mUpdates[i].get();
        // Checked just before each call, so an update removed or paused by an earlier callback is
        // skipped in this same frame.
        if (update->removed || update->owner->paused) continue;
        update->func(scaledF);
    }
    // Targets and timers may be appended while walking: index, never iterate.
    for (size_t i = 0; i < mTargets.size(); ++i) {
        TargetEntry* entry = mTargets[i].get();
        if (entry->paused) continue;
        for (size_t j = 0; j < entry->timers.size(); ++j) {
            Timer* timer = entry->timers[j].get();
            if (timer->removed || timer->startFrame > mFrame) continue;
            stepTimer(*entry, *timer, scaled);
            // The callback may have paused its own target, whose remaining timers must then not
            // advance.
            if (entry->paused) break;
        }
    }
    --mUpdateDepth;
    // Only the outermost update compacts, since an outer walk still holds raw pointers when a
    // callback calls update() again.
    if (mUpdateDepth == 0 && mNeedsCompaction) compact();
}

void Scheduler::stepTimer(TargetEntry& entry, Timer& timer, double dt) {
    timer.elapsed += dt;
    if (timer.useDelay) {
        if (timer.elapsed + TIME_EPSILON < timer.delay) return;
        // The tolerance can accept an elapsed time just short of the delay, such as 0.0999995 for
        // 0.1, so the remainder is clamped at 0. Time beyond the delay counts towards the
        // interval: delay 1, interval 0.5 and elapsed 2.2 fire once for the delay and twice more,
        // leaving 0.2.
        timer.elapsed = std::max(0.0, timer.elapsed - timer.delay);
        timer.useDelay = false;
        fire(timer, timer.delay);
        // An every-frame timer has had its firing for this frame.
        if (timer.removed || entry.paused || timer.interval <= 0.0) return;
    }
    if (timer.interval <= 0.0) {
        // Passes all the time gathered since the last firing, including what a delay left over,
        // and resets it before the call.
        const double elapsed = timer.elapsed;
        timer.elapsed = 0.0;
        fire(timer, elapsed);
        return;
    }
    unsigned firings = 0;
    while (timer.elapsed + TIME_EPSILON >= timer.interval) {
        if (firings == MAX_CATCH_UP) {
            // Whole missed intervals are dropped and the phase is kept: with interval 0.5 and 60.2
            // s elapsed, 100 firings use 50 s and the remaining 10.2 s shrinks to 0.2.
            timer.elapsed = std::fmod(timer.elapsed, timer.interval);
            return;
        }
        timer.elapsed = std::max(0.0, timer.elapsed - timer.interval);
        ++firings;
        fire(timer, timer.interval);
        // The timer is still readable after its callback removed it, because removal during an
        // update only flags it.
        if (timer.removed || entry.paused) return;
    }
}

void Scheduler::fire(Timer& timer, double dt) {
    ++timer.timesExecuted;
    // Mark the last firing done before calling, so that the callback may schedule the same key
    // again (a self-renewing one-shot) without that new timer being dropped.
    if (timer.repeat != REPEAT_FOREVER && timer.timesExecuted > timer.repeat) {
        timer.removed = true;
        mNeedsCompaction = true;
    }
    timer.func(static_cast<float>(dt));
}

void Scheduler::compact() {
    // Unlink first, destroy last: destroying a callback may release an object whose destructor
    // unschedules things, which must find the containers consistent.
    std::vector<std::unique_ptr<Timer>> deadTimers;
    std::vector<std::unique_ptr<UpdateEntry>> deadUpdates;
    std::vector<std::unique_ptr<TargetEntry>> deadTargets;

    for (auto& update : mPendingUpdates) {
        if (update->removed) {
            deadUpdates.push_back(std::move(update));
        } else {
            // Flagged updates are still in mUpdates here, but they keep their priority and
            // sequence, so the list is sorted as the search requires.
            auto at = std::upper_bound(mUpdates.begin(), mUpdates.end(), update, updateOrder);
            mUpdates.insert(at, std::move(update));
        }
    }
    mPendingUpdates.clear();
    // The stable form keeps the survivors in order, which the sorted inserts and the promised
    // firing order depend on.
    auto liveUpdate = std::stable_partition(mUpdates.begin(), mUpdates.end(),
                                            [](const auto& u) { return !u->removed; });
    std::move(liveUpdate, mUpdates.end(), std::back_inserter(deadUpdates));
    mUpdates.erase(liveUpdate, mUpdates.end());

    for (auto& entry : mTargets) {
        auto& timers = entry->timers;
        auto liveTimer = std::stable_partition(timers.begin(), timers.end(),
                                               [](const auto& t) { return !t->removed; });
        std::move(liveTimer, timers.end(), std::back_inserter(deadTimers));
        timers.erase(liveTimer, timers.end());
    }
    // Must follow the timer pass, because it reads an empty timer list as having no live timers.
    auto liveTarget = std::stable_partition(mTargets.begin(), mTargets.end(), [](const auto& e) {
        return e->paused || e->update || !e->timers.empty();
    });
    for (auto it = liveTarget; it != mTargets.end(); ++it) {
        // The index entry goes first, while the record can still be read through the iterator.
        mTargetIndex.erase((*it)->target);
        deadTargets.push_back(std::move(*it));
    }
    mTargets.erase(liveTarget, mTargets.end());
    mNeedsCompaction = false;
}

}  // namespace engine
