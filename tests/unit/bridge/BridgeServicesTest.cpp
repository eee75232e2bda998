// The bridge's own logic over the desktop host registry: view rectangles, the stored review and
// link callbacks, the host log, the device check, null ad handles, the init hook.
#include <gtest/gtest.h>

#include "bridge/AdService.h"
#include "bridge/HostLog.h"
#include "bridge/MyOSService.h"
#include "bridge/NativeInit.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "tests/unit/bridge/HostCallRecorder.h"

using engine::Rect;
using engine::Size;
using engine::Vec2;
using Calls = std::vector<std::string>;

namespace {
// Runs the bridge's static services against a recorder that stands in for the Java side. A test
// registers the host methods it expects with their JNI signatures and canned results, calls the
// bridge, and compares the text of the recorded calls, which take() hands over and empties. A
// method left unregistered plays a host that lacks it. Callbacks, the device answer and the view
// size live in process-wide state, so the fixture resets them around each test.
constexpr const char* OS = "jp/co/brivano/util/OSServiceHelpers";
constexpr const char* HELPERS = "jp/co/brivano/util/MyHelpers";
constexpr const char* AD = "jp/co/brivano/util/AdServiceHelpers";

class BridgeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MyOSService::resetForTests();
        engine::Director::getInstance()->reset();
    }
    // Stored callbacks may capture a test's locals by reference, so they are dropped here and not
    // left for the next test to call.
    void TearDown() override {
        MyOSService::resetForTests();
        engine::Director::getInstance()->reset();
    }
    // The scale and band that the bridge applies follow from these two sizes: 320 x 480 in a 640 x
    // 960 frame gives scale 2 and no band.
    void setView(float dw, float dh, float fw, float fh) {
        auto* d = engine::Director::getInstance();
        d->setFrameSize(fw, fh);
        d->setDesignResolutionSize(dw, dh, engine::ResolutionPolicy::SHOW_ALL);
    }
    HostCallRecorder host;
};

void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

TEST(ViewRectTest, SceneRectanglesBecomeViewPixels) {
    // Scene y counts up from the bottom and view y down from the top, so view y = (design height -
    // y - height) * scale + band. For the first row that is (480 - 0 - 50) * 3.375 + 150 =
    // 1601.25; for the second, (480 - 20 - 50) * 2 = 820.
    struct Case {
        Vec2 pos;
        Size size, design, frame;
        Rect want;
    } cases[] = {
        // Taller device: scale 3.375, letterbox band (1920 - 480 * 3.375) / 2 = 150.
        {{0, 0}, {320, 50}, {320, 480}, {1080, 1920}, {0, 1601.25f, 1080, 168.75f}},
        // Same shape as the design: no band; y flips to the top-left origin.
        {{10, 20}, {100, 50}, {320, 480}, {640, 960}, {20, 820, 200, 100}},
        // A wider device: the width sets the scale and nothing is added.
        {{0, 430}, {320, 50}, {320, 480}, {768, 1024}, {0, 0, 768, 120}},
        {{0, 0}, {320, 50}, {320, 568}, {640, 1136}, {0, 1036, 640, 100}},
    };
    for (const Case& c : cases) {
        Rect r = MyOSService::convertScenePointSize2NativeRect(c.pos, c.size, c.design, c.frame);
        expectRect(r, c.want.origin.x, c.want.origin.y, c.want.size.width, c.want.size.height);
    }
    // No design yet: nothing to show rather than a division by zero.
    EXPECT_EQ(MyOSService::convertScenePointSize2NativeRect({1, 1}, {1, 1}, {0, 0}, {640, 960}),
              Rect::ZERO);
}

// The host takes whole pixels, and fractions are cut, not rounded: y 1601.25 becomes 1601 and
// height 168.75 becomes 168. In the second call y is (480 - 50) * 2 = 860.
TEST_F(BridgeTest, AdRectanglesAreConvertedAndTruncated) {
    setView(320, 480, 1080, 1920);
    host.handle(AD, "createAd", "(Ljava/lang/String;IIII)I", 5);
    host.handle(AD, "createMyCorpAd", "(Ljava/lang/String;IIII)I", 6);
    EXPECT_EQ(AdService::createAd(AdService::AD_BANNER, {0, 0}, {320, 50}), 5);
    setView(320, 480, 640, 960);
    // Centred at x 160, 200 wide, scale 2: left edge 320 - 200 = 120.
    EXPECT_EQ(AdService::createMyCorpAd("spot", {160, 0}, {200, 50}), 6);
    EXPECT_EQ(host.take(),
              (Calls{"AdServiceHelpers.createAd(Ljava/lang/String;IIII)I |0|1601|1080|168",
                     "AdServiceHelpers.createMyCorpAd(Ljava/lang/String;IIII)I "
                     "spot|120|860|400|100"}));
}

TEST_F(BridgeTest, NullAdHandlesSendNothing) {
    // All four methods are registered so that a call made with a null handle would be recorded.
    // Without them, a call that was sent and one that was held back would look the same.
    host.handle(AD, "removeAd", "(I)V");
    host.handle(AD, "moveAd", "(IIIII)V");
    host.handle(AD, "showWall", "(I)V");
    host.handle(AD, "showRectangleAd", "(IIIII)V");
    // Hiding returns the null handle for the caller to store in place of the old one, which makes
    // a second hide harmless.
    AdService::AdHandle h = AdService::hideAd(7);
    EXPECT_EQ(h, AdService::NULL_HANDLE);
    EXPECT_EQ(AdService::hideAd(h), AdService::NULL_HANDLE);
    AdService::moveAd(h, {0, 0}, {1, 1});
    AdService::showWall(h);
    AdService::showRectangleAd(h, {0, 0}, {1, 1});
    EXPECT_EQ(host.take(), (Calls{"AdServiceHelpers.removeAd(I)V 7"}));
    // A missing host gives the null handle too.
    EXPECT_EQ(AdService::startWall(), AdService::NULL_HANDLE);
    EXPECT_EQ(AdService::startRectangleAd(), AdService::NULL_HANDLE);
}

TEST_F(BridgeTest, AchievementsAreSentOnlyWhenComplete) {
    host.handle(OS, "unlockAchievementItem", "(Ljava/lang/String;)V");
    // Progress is a percentage: the three values below 100 send nothing, while 100 and 250 each
    // send one unlock.
    for (double p : {99.9, 0.0, -5.0, 100.0, 250.0}) MyOSService::reportOSAchievementItem("a", p);
    EXPECT_EQ(host.take(),
              (Calls{"OSServiceHelpers.unlockAchievementItem(Ljava/lang/String;)V a",
                     "OSServiceHelpers.unlockAchievementItem(Ljava/lang/String;)V a"}));
}

TEST_F(BridgeTest, ReviewAnswerReachesTheLastPendingCallbackOnce) {
    host.handle(HELPERS, "showReviewAlert", "(Ljava/lang/String;)V");
    host.handle(OS, "log", "(Ljava/lang/String;)V");
    std::vector<std::string> answers;
    MyOSService::showReviewAlert("url",
                                 [&](bool r) { answers.push_back("first " + std::to_string(r)); });
    // The second request replaces the first one's callback, which is then never called.
    MyOSService::showReviewAlert("url",
                                 [&](bool r) { answers.push_back("second " + std::to_string(r)); });
    // Discards the two alert requests, so the later comparison sees just the log lines.
    host.take();
    MyOSService::onReviewAnswer(true);
    // The first answer used up the callback, so this one reaches nobody. It is still logged, as
    // the second expected line shows.
    MyOSService::onReviewAnswer(false);
    EXPECT_EQ(answers, (std::vector<std::string>{"second 1"}));
    EXPECT_EQ(host.take(),
              (Calls{"OSServiceHelpers.log(Ljava/lang/String;)V "
                     "Java_jp_co_brivano_util_OSServiceHelpers_showReviewCallback 1",
                     "OSServiceHelpers.log(Ljava/lang/String;)V "
                     "Java_jp_co_brivano_util_OSServiceHelpers_showReviewCallback 0"}));
}

TEST_F(BridgeTest, ReviewCallbackMayAskAgain) {
    int calls = 0;
    MyOSService::ReviewCallback again = [&](bool) { ++calls; };
    // The callback stores a new one while it is itself running. The slot therefore has to be
    // emptied before the call; emptying it afterwards would wipe out the new request. No alert
    // method is registered here, so the callback is kept even without a host.
    MyOSService::showReviewAlert("url", [&](bool) {
        ++calls;
        MyOSService::showReviewAlert("url", again);
    });
    MyOSService::onReviewAnswer(true);
    MyOSService::onReviewAnswer(true);
    // Nothing is pending by now: the first two answers used up both callbacks, and the count stays
    // at 2.
    MyOSService::onReviewAnswer(true);
    EXPECT_EQ(calls, 2);
}

TEST_F(BridgeTest, LinkHookAnswersAndCanBeCleared) {
    host.handle(OS, "createWebView", "(Ljava/lang/String;IIIIZZ)I", 4);
    // With no hook stored the answer is false, meaning the link was not handled.
    EXPECT_FALSE(MyOSService::onShouldOverrideUrlLoading(4, "game:x"));
    std::string seen;
    EXPECT_EQ(MyOSService::createWebView("u", {0, 0}, {320, 480}, true,
                                         [&](unsigned long id, const char* url) {
                                             seen = std::to_string(id) + " " + url;
                                             return true;
                                         }),
              4);
    EXPECT_TRUE(MyOSService::onShouldOverrideUrlLoading(4, "game:x"));
    EXPECT_EQ(seen, "4 game:x");
    // A page closing from inside its own hook.
    MyOSService::sWebViewCallbackFunc = [](unsigned long, const char*) {
        MyOSService::sWebViewCallbackFunc = nullptr;
        return true;
    };
    EXPECT_TRUE(MyOSService::onShouldOverrideUrlLoading(4, "game:close"));
    EXPECT_FALSE(MyOSService::onShouldOverrideUrlLoading(4, "game:close"));
    MyOSService::createWebView("u", {0, 0}, {1, 1}, false,
                               [](unsigned long, const char*) { return true; });
    // Creating a page with a null hook also removes the hook of the page before it.
    MyOSService::createWebView("u", {0, 0}, {1, 1}, false, nullptr);
    EXPECT_FALSE(MyOSService::onShouldOverrideUrlLoading(4, "game:x"));
    Calls calls = host.take();
    // The three calls are the three pages created; asking the hook about a link sends nothing to
    // the host.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2],
              "OSServiceHelpers.createWebView(Ljava/lang/String;IIIIZZ)I u|0|479|1|1|false|false");
}

TEST_F(BridgeTest, HostLogIsCutAndFallsBackToTheEngineLog) {
    LogCapture log;
    // This has to come before the handler is registered, since an absent host method is what sends
    // the text to the engine log.
    MyHelpers::log("no host: %d", 1);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"no host: 1"}));
    host.handle(OS, "log", "(Ljava/lang/String;)V");
    // Longer than the bridge passes on: of these 20000 characters the host receives the first
    // 10239.
    std::string longText(20000, 'x');
    MyHelpers::log("%s", longText.c_str());
    Calls calls = host.take();
    ASSERT_EQ(calls.size(), 1u);
    // Appended, not literal + string: GCC 12 at -O3 reports a false -Warray-bounds on the sum.
    std::string expected = "OSServiceHelpers.log(Ljava/lang/String;)V ";
    expected.append(10239, 'x');
    EXPECT_EQ(calls[0], expected);
    EXPECT_EQ(log.lines.size(), 1u);  // the host took it
}

TEST_F(BridgeTest, OldDeviceIsDecidedOnceFromFrameWidthAndApiLevel) {
    struct Case {
        // A frame up to 540 wide is old whatever the API level, and so is API level 16 or lower at
        // any width here. The row 541 with 17 sits just past both limits. A host without the
        // version method counts as old.
        float width;
        int api;  // 0: the host has no such method
        bool old;
    } cases[] = {
        {1080, 30, false}, {540, 30, true}, {541, 17, false}, {720, 16, true}, {720, 0, true}};
    for (const Case& c : cases) {
        // The answer is remembered, so each row has to forget it first. Clearing the registry also
        // drops the previous row's version method, which the last row relies on.
        MyOSService::resetForTests();
        engine::JniRegistry::clear();
        if (c.api != 0) host.handle(OS, "getAndroidOSVersion", "()I", c.api);
        setView(320, 480, c.width, 960);
        EXPECT_EQ(MyOSService::isOldDevice(), c.old) << c.width << " " << c.api;
    }
    // Throws away the version queries of the rows above, so that the empty list at the end proves
    // no new query was made.
    host.take();
    setView(320, 480, 1080, 1920);
    host.handle(OS, "getAndroidOSVersion", "()I", 30);
    EXPECT_TRUE(MyOSService::isOldDevice());  // still the first answer
    EXPECT_TRUE(host.take().empty());
}

TEST(NativeInitTest, CreatesTheApplicationOnce) {
    // Without a factory the init reports failure, and that failure is not remembered: the same
    // call succeeds once a factory is set.
    EXPECT_FALSE(NativeInit::onNativeInit());
    int created = 0;
    NativeInit::setApplicationFactory([&] { ++created; });
    EXPECT_TRUE(NativeInit::onNativeInit());
    EXPECT_TRUE(NativeInit::onNativeInit());
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(NativeInit::isApplicationCreated());
    // The stored factory refers to the local counter, so it must be gone before the test returns.
    NativeInit::setApplicationFactory(nullptr);
}

}  // namespace
