// Host callbacks handed to the main thread.
#include "bridge/HostCallbacks.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "bridge/MyOSService.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"

namespace HostCallbacks {

namespace {
// The game's own loop, whichever thread the host calls from.
engine::Scheduler* scheduler() {
    engine::Director* game = engine::Director::getGameInstance();
    return (game ? game : engine::Director::getInstance())->getScheduler();
}

// One answer handed from the main thread to a waiting caller; shared so that a late answer
// after the caller gave up writes into memory that still exists.
struct PendingAnswer {
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;
    bool value = false;
};
}  // namespace

void reviewAnswered(bool reviewed) {
    scheduler()->performFunctionInMainThread([reviewed] { MyOSService::onReviewAnswer(reviewed); });
}

bool shouldOverrideUrlLoading(int viewId, const std::string& url) {
    engine::Scheduler* loop = scheduler();
    if (loop->isMainThread()) return MyOSService::onShouldOverrideUrlLoading(viewId, url);
    auto pending = std::make_shared<PendingAnswer>();
    loop->performFunctionInMainThread([pending, viewId, url] {
        bool value = MyOSService::onShouldOverrideUrlLoading(viewId, url);
        std::lock_guard<std::mutex> lock(pending->mutex);
        pending->value = value;
        pending->done = true;
        pending->ready.notify_all();
    });
    std::unique_lock<std::mutex> lock(pending->mutex);
    if (!pending->ready.wait_for(lock, LINK_ANSWER_WAIT, [&] { return pending->done; })) {
        engine::logError("web view link of view %d: the game did not answer in time; loaded",
                         viewId);
        return false;
    }
    return pending->value;
}

void askShouldOverrideUrlLoading(int viewId, std::string url,
                                 std::function<void(bool handled)> answer) {
    scheduler()->performFunctionInMainThread(
        [viewId, url = std::move(url), answer = std::move(answer)] {
            const bool handled = MyOSService::onShouldOverrideUrlLoading(viewId, url);
            if (answer) answer(handled);
        });
}

}  // namespace HostCallbacks
