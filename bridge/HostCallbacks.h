// The host's calls back into the game. The host may make them on any thread; each one runs the
// game's side on the main thread, through the frame loop's queue.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace HostCallbacks {

// How long a caller on another thread waits for the main thread to answer a link question.
inline constexpr std::chrono::milliseconds LINK_ANSWER_WAIT{1000};

// The player answered the review request: MyOSService::onReviewAnswer runs in the next frame
// step, whatever thread this is called on.
void reviewAnswered(bool reviewed);

// The web view asks whether the game handles a link itself. The link hook
// (MyOSService::onShouldOverrideUrlLoading) runs on the main thread: at once when this is the
// main thread, otherwise in the next frame step while the caller waits. When no answer comes
// within LINK_ANSWER_WAIT (the frame loop is paused) the web view loads the link: false, logged.
bool shouldOverrideUrlLoading(int viewId, const std::string& url);

// The same question for a host that can hold the navigation until the answer comes: the link
// hook runs on the main thread in the next frame step and `answer` gets its result there. No
// time limit: a paused game keeps the link waiting rather than loading it.
void askShouldOverrideUrlLoading(int viewId, std::string url,
                                 std::function<void(bool handled)> answer);

}  // namespace HostCallbacks
