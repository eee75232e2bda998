// The desktop host's handlers: every operation the bridge sends reaches one and logs one line;
// only web and mail links are opened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "bridge/AdService.h"
#include "bridge/AnalyzeService.h"
#include "bridge/GoogleAnalyticsService.h"
#include "bridge/MyOSService.h"
#include "engine/base/Log.h"
#include "engine/host/JniRegistry.h"
#include "host/desktop/DesktopHostServices.h"

namespace {
// Sends bridge calls through the real desktop handlers and checks what they log and which links
// they try to open. SetUp empties the registry, installs the handlers, and then puts in a link
// opener and a log sink that record into the fixture, so no browser starts. TearDown puts the old
// sink back and removes the opener before the fixture goes away, because both hold a pointer to
// it. Tests clear the recorded lists themselves before each step they measure.
struct DesktopHost : ::testing::Test {
    void SetUp() override {
        engine::JniRegistry::clear();
        MyOSService::resetForTests();
        DesktopHostServices::install();
        // Stand-in web views: no viewer window from a unit test.
        DesktopHostServices::setWebViewProgram("");
        DesktopHostServices::setUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            // Reporting success lets openURL return true for an accepted link.
            return true;
        });
        previous = engine::setLogSink([this](engine::LogLevel level, const std::string& line) {
            // Debug lines are left out because the tests count lines exactly.
            if (level != engine::LogLevel::DEBUG) lines.push_back(line);
        });
    }
    void TearDown() override {
        engine::setLogSink(previous);
        DesktopHostServices::setUrlOpener(nullptr);
        DesktopHostServices::uninstall();
        MyOSService::resetForTests();
    }
    engine::LogSink previous;
    std::vector<std::string> lines;
    std::vector<std::string> opened;
};

TEST_F(DesktopHost, EveryBridgeOperationReachesAHandlerThatLogsOneLine) {
    // Each row pairs the host method's name with a bridge call that should reach it; the two names
    // often differ, as with showWorldRanking and startLeaderBoardActivity. savePreference appears
    // twice because the string and bool forms are separate host methods. The row count feeds the
    // total at the end, so a handler installed without a row here makes the test fail.
    std::vector<std::pair<const char*, std::function<void()>>> ops = {
        {"openURL", [] { MyOSService::openURL("https://example.com"); }},
        {"createWebView",
         [] {
             MyOSService::createWebView("http://127.0.0.1/u", {0, 0}, {1, 1}, true, nullptr);
         }},
        {"removeFromSuperview", [] { MyOSService::removeFromSuperview(1); }},
        {"startLeaderBoardActivity", [] { MyOSService::showWorldRanking(3); }},
        {"postToGoogleLeaderBoard", [] { MyOSService::postScoreToOSRanking("b", 10); }},
        {"showGoogleLeaderBoard", [] { MyOSService::showOSLeaderBoard(""); }},
        {"showGoogleAchivement", [] { MyOSService::showOSAchivementList(); }},
        {"unlockAchievementItem", [] { MyOSService::reportOSAchievementItem("a", 100); }},
        {"postSNS", [] { MyOSService::postSNS(1, "text"); }},
        {"savePreference", [] { MyOSService::setUserDefaultsString("k", "v", true); }},
        {"savePreference", [] { MyOSService::setUserDefaultsBool("k", true, true); }},
        {"onStartedApp", [] { MyOSService::onStartedApp(); }},
        {"openSupportMail", [] { MyOSService::openSupportMail(); }},
        {"showSupportReviewAlert", [] { MyOSService::showSupportReviewAlert("u"); }},
        {"showReviewAlert", [] { MyOSService::showReviewAlert("u", nullptr); }},
        {"sendLocalNotification", [] { MyOSService::sendLocalNotification(60, 10, "t"); }},
        {"cancelAllLocalNotification", [] { MyOSService::cancelAllLocalNotification(1, 10); }},
        {"getAppVersion", [] { EXPECT_FALSE(MyOSService::getAppVersion().empty()); }},
        {"createAd",
         [] {
             EXPECT_NE(AdService::createAd("", {0, 0}, {1, 1}), 0);
         }},
        {"moveAd",
         [] {
             AdService::moveAd(1, {0, 0}, {1, 1});
         }},
        {"removeAd", [] { AdService::removeAd(1); }},
        {"createMyCorpAd",
         [] {
             EXPECT_NE(AdService::createMyCorpAd("s", {0, 0}, {1, 1}), 0);
         }},
        {"startWall", [] { EXPECT_NE(AdService::startWall(), 0); }},
        {"showWall", [] { AdService::showWall(1); }},
        {"showInterstitial", [] { AdService::showInterstitialAd(true); }},
        {"createRectangleAd", [] { EXPECT_NE(AdService::startRectangleAd(), 0); }},
        {"showRectangleAd",
         [] {
             AdService::showRectangleAd(1, {0, 0}, {1, 1});
         }},
        {"addEventPlayGame", [] { AnalyzeService::addEventPlayGame(8, 1, 0); }},
        {"save", [] { AnalyzeService::save(); }},
    };
    // Rows run in table order, which puts the calls that create a view or an ad ahead of those
    // that move, show or remove one.
    for (auto& [method, op] : ops) {
        lines.clear();
        op();
        // Stops the test on a wrong count, since the checks below read lines[0].
        ASSERT_EQ(lines.size(), 1u) << method;
        EXPECT_EQ(lines[0].find("host: "), 0u) << lines[0];
        // The dot and the bracket make the whole name match: ".save(" is not found in a line about
        // savePreference.
        EXPECT_NE(lines[0].find(std::string(".") + method + "("), std::string::npos) << lines[0];
    }
    // The screen name is logged by the bridge itself, then by the host.
    lines.clear();
    // This call produces more than one line, so the last is the one compared.
    GoogleAnalyticsService::sendScreenName("Top");
    EXPECT_EQ(lines.back(), "host: GoogleAnalyticsServiceHelpers.sendScreenName(\"Top\")");
    // The host log writes the text alone.
    lines.clear();
    MyOSService::log("plain line");
    EXPECT_EQ(lines, (std::vector<std::string>{"plain line"}));
    // Every installed method was reached above, or is the log / version query.
    EXPECT_EQ(DesktopHostServices::methods().size(), ops.size() + 3);
}

TEST_F(DesktopHost, OnlyWebAndMailLinksAreOpened) {
    // Besides other schemes, the refused rows cover a scheme with nothing after it, a line break
    // inside an otherwise good address, and text that a command would read as an option.
    struct Case {
        const char* url;
        bool openable;
    } cases[] = {
        {"https://example.com/page?x=1", true},
        {"http://127.0.0.1:8080/help", true},
        {"mailto:support@example.com", true},
        {"market://details?id=jp.co.brivano.pebblerun", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"https://", false},
        {"https://example.com/\nsecond", false},
        {"", false},
    };
    for (const Case& c : cases) {
        opened.clear();
        EXPECT_EQ(DesktopHostServices::isOpenableUrl(c.url), c.openable) << c.url;
        // The bridge must agree with the check itself, and the opener may be reached only for
        // accepted links. Testing the return value alone would miss a refused link that had still
        // been passed on.
        EXPECT_EQ(MyOSService::openURL(c.url), c.openable) << c.url;
        EXPECT_EQ(opened.size(), c.openable ? 1u : 0u) << c.url;
    }
}

TEST(DesktopXdgOpen, NeedsADisplay) {
    const char* display = std::getenv("DISPLAY");
    // Copied because the pointer from getenv may no longer be valid once the variable is removed;
    // afterwards display is just compared with null.
    std::string saved = display != nullptr ? display : "";
    unsetenv("DISPLAY");
    // Calls the real opener, not the fixture's recorder. With no display it has to give up and
    // return false.
    EXPECT_FALSE(DesktopHostServices::openWithXdgOpen("https://example.com"));
    // A variable that was not set before stays unset, since an empty DISPLAY is not the same as
    // none.
    if (display != nullptr) setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
