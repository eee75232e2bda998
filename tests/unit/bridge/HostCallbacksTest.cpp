// The host's callbacks from other threads: each runs the game's side on the main thread, in the
// next frame step.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bridge/HostCallbacks.h"
#include "bridge/MyOSService.h"
#include "engine/core/Director.h"
#include "tests/unit/bridge/HostCallRecorder.h"

namespace {

// Checks which thread the game's callbacks run on when the host calls in. Each test plays the host
// with a std::thread, and the test's own thread plays the main thread by calling step(). Answers
// and held questions stay queued until a step, while the blocking link question needs steps to run
// while it waits. The service and the director are shared by the whole process, so both are reset
// around each test.
class HostCallbacksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MyOSService::resetForTests();
        engine::Director::getInstance()->reset();
        // The review answer is logged through the host.
        host.handle("jp/co/brivano/util/OSServiceHelpers", "log", "(Ljava/lang/String;)V");
    }
    void TearDown() override {
        MyOSService::resetForTests();
        engine::Director::getInstance()->reset();
    }
    static void step() { engine::Director::getInstance()->step(1.0f / 60); }

    HostCallRecorder host;
    // Taken when the fixture is built, on the thread that also runs the test body and its steps.
    const std::thread::id mMain = std::this_thread::get_id();
};

TEST_F(HostCallbacksTest, ReviewAnswerFromAnotherThreadRunsOnTheMainThreadInTheNextStep) {
    std::vector<std::thread::id> ranOn;
    std::vector<bool> answers;
    MyOSService::showReviewAlert("url", [&](bool reviewed) {
        ranOn.push_back(std::this_thread::get_id());
        answers.push_back(reviewed);
    });
    std::thread hostThread([] { HostCallbacks::reviewAnswered(true); });
    // Joining before any step shows that reviewAnswered returns without waiting for the frame
    // loop, and makes `answers` fit to read from this thread.
    hostThread.join();
    EXPECT_TRUE(answers.empty()) << "ran on the host's thread, before the frame step";
    step();
    ASSERT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(ranOn.front(), mMain);
    // A second step must not deliver the same answer again.
    step();
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(HostCallbacksTest, LinkQuestionFromAnotherThreadIsAnsweredByTheHookOnTheMainThread) {
    std::thread::id hookThread;
    MyOSService::sWebViewCallbackFunc = [&](unsigned long viewId, const char* url) {
        hookThread = std::this_thread::get_id();
        // True needs both values to match, so an answer of 1 also shows that the id and the
        // address arrived intact.
        return viewId == 7 && std::string(url) == "game:play";
    };
    // -1 means no answer yet. The bool is stored as 0 or 1, so either answer ends the loop below.
    std::atomic<int> answer{-1};
    std::thread hostThread(
        [&] { answer = HostCallbacks::shouldOverrideUrlLoading(7, "game:play"); });
    // The host's thread waits for the frame loop to answer.
    while (answer.load() < 0) {
        // Stepping has to come before the join: the host's thread is blocked until a step runs the
        // hook, so joining first would hang.
        step();
        std::this_thread::yield();
    }
    hostThread.join();
    EXPECT_EQ(answer.load(), 1);
    EXPECT_EQ(hookThread, mMain);
}

// No step() is called here. The main thread is the one that runs steps, so waiting for one would
// never end; the hook has to be called directly.
TEST_F(HostCallbacksTest, LinkQuestionOnTheMainThreadIsAnsweredAtOnce) {
    int calls = 0;
    MyOSService::sWebViewCallbackFunc = [&](unsigned long, const char*) {
        ++calls;
        return true;
    };
    EXPECT_TRUE(HostCallbacks::shouldOverrideUrlLoading(3, "game:x"));
    EXPECT_EQ(calls, 1);
    // With no hook set, the link is not handled and the answer is false.
    MyOSService::sWebViewCallbackFunc = nullptr;
    EXPECT_FALSE(HostCallbacks::shouldOverrideUrlLoading(3, "game:x"));
}

TEST_F(HostCallbacksTest, HeldLinkQuestionIsAnsweredOnTheMainThreadWithoutATimeLimit) {
    std::vector<std::string> asked;
    MyOSService::sWebViewCallbackFunc = [&](unsigned long, const char* url) {
        asked.emplace_back(url);
        return std::string(url) == "close:";
    };
    std::vector<std::pair<bool, std::thread::id>> answers;
    std::thread hostThread([&] {
        // The callback writes to `answers` by reference and runs after this thread has ended, so
        // `answers` belongs to the test body and not to the thread.
        HostCallbacks::askShouldOverrideUrlLoading(4, "close:", [&](bool handled) {
            answers.push_back({handled, std::this_thread::get_id()});
        });
        HostCallbacks::askShouldOverrideUrlLoading(4, "https://x/", [&](bool handled) {
            answers.push_back({handled, std::this_thread::get_id()});
        });
    });
    hostThread.join();
    // The host's thread did not wait, and nothing runs before the frame step.
    EXPECT_TRUE(answers.empty());
    // One step answers both questions, in the order they were asked.
    step();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(asked, (std::vector<std::string>{"close:", "https://x/"}));
    EXPECT_TRUE(answers[0].first);
    EXPECT_FALSE(answers[1].first);
    EXPECT_EQ(answers[0].second, mMain);
}

}  // namespace
