// The desktop's stand-in web view, used when there is no viewer program or no display: it shows
// nothing, but every link still goes to the game's link hook on the main thread, and only web
// addresses the game lets through count as loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bridge/MyOSService.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/host/JniRegistry.h"
#include "host/desktop/DesktopHostServices.h"

namespace {

// Exercises the web view that takes over when no real viewer can run. Each test creates a view
// through MyOSService, sends it links through DesktopHostServices, and reads the resulting state
// back with findWebView. Links wait until step() runs a frame, and only then reach the hook, so
// expectations about them belong after a step. The fixture gathers the links the hook was asked
// about and the log's errors and infos for the tests to inspect.
class WebViewStandIn : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::JniRegistry::clear();
        director()->reset();
        // A 640x960 frame over a 320x480 design gives a scale of exactly 2, which the pixel
        // expectations in the first test rely on.
        director()->setFrameSize(640, 960);
        director()->setDesignResolutionSize(320, 480, engine::ResolutionPolicy::SHOW_ALL);
        MyOSService::resetForTests();
        DesktopHostServices::install();
        DesktopHostServices::setWebViewProgram("");
        mPrevious = engine::setLogSink([this](engine::LogLevel level, const std::string& text) {
            if (level == engine::LogLevel::ERROR) errors.push_back(text);
            if (level == engine::LogLevel::INFO) infos.push_back(text);
        });
    }
    void TearDown() override {
        // The sink captures this fixture, so the previous one goes back before the fixture is
        // destroyed.
        engine::setLogSink(mPrevious);
        DesktopHostServices::uninstall();
        MyOSService::resetForTests();
        director()->reset();
    }
    static engine::Director* director() { return engine::Director::getInstance(); }
    static void step() { director()->step(1.0f / 60); }

    // A web view with a hook that handles the game's own commands, as the help screen does.
    int open(const std::string& url) {
        return MyOSService::createWebView(url, {0, 47}, {320, 380}, true,
                                          [this](unsigned long, const char* link) {
                                              asked.emplace_back(link);
                                              // True tells the view that the game has dealt with
                                              // the link; false lets the view try to load it. Both
                                              // kinds are recorded in asked.
                                              return std::string(link) == "close:";
                                          });
    }

    std::vector<std::string> asked, errors, infos;

  private:
    engine::LogSink mPrevious;
};

TEST_F(WebViewStandIn, LinksGoToTheGameOnTheMainThreadAndOnlyWebAddressesLoad) {
    const std::string page = "http://127.0.0.1:8380/common_contents/pebblerun/help/index_en.html";
    const int id = open(page);
    auto view = DesktopHostServices::findWebView(id);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->real);
    EXPECT_EQ(view->url, page);
    // The frame in the game's pixels, top left origin (design 320x480 at scale 2).
    EXPECT_EQ(view->x, 0);
    // The design's origin is at the bottom, so the top edge is 480 - 47 - 380 = 53 points down, or
    // 106 pixels at scale 2.
    EXPECT_EQ(view->y, 106);
    EXPECT_EQ(view->width, 640);
    EXPECT_EQ(view->height, 760);

    const std::string next = "http://127.0.0.1:8380/common_contents/pebblerun/help/index_ja.html";
    // One link of each outcome: handled by the hook, let through but not loadable, and let through
    // and loaded.
    for (const char* link : {"close:", "javascript:alert(1)", next.c_str()}) {
        EXPECT_TRUE(DesktopHostServices::navigateWebView(id, link));
    }
    EXPECT_TRUE(asked.empty()) << "asked outside the frame loop";
    step();
    EXPECT_EQ(asked, (std::vector<std::string>{"close:", "javascript:alert(1)", next}));
    view = DesktopHostServices::findWebView(id);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->url, next);
    // The opening page and next make two; the handled link and the script address add nothing.
    EXPECT_EQ(view->loads, 2);
    // The game let the script address through; the view still does not load it.
    ASSERT_EQ(view->errors.size(), 1u);
    EXPECT_NE(view->errors[0].find("javascript:alert(1)"), std::string::npos);

    // Once removed, the id is unknown: no view is found for it and navigation reports false.
    MyOSService::removeFromSuperview(id);
    EXPECT_FALSE(DesktopHostServices::findWebView(id));
    EXPECT_FALSE(DesktopHostServices::navigateWebView(id, next));
}

TEST_F(WebViewStandIn, WithoutTheGamesHookEveryWebLinkLoads) {
    const int id =
        MyOSService::createWebView("http://127.0.0.1:8380/a", {0, 0}, {320, 480}, true, nullptr);
    // With a null hook there is nobody to claim the link, so it loads on the next step.
    DesktopHostServices::navigateWebView(id, "https://example.com/b");
    step();
    auto view = DesktopHostServices::findWebView(id);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->url, "https://example.com/b");
}

TEST_F(WebViewStandIn, APageThatIsNoWebAddressIsNotOpened) {
    const int id = open("file:///etc/passwd");
    auto view = DesktopHostServices::findWebView(id);
    // The refused page still gets a view that can be found by its id, only with an empty address;
    // the reason goes to the error log.
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->url.empty());
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("not an http or https address"), std::string::npos);
}

TEST_F(WebViewStandIn, AMissingViewerProgramOrDisplayFallsBackToTheStandIn) {
    DesktopHostServices::setWebViewProgram("/nonexistent/droppiece-webview");
    const char* display = std::getenv("DISPLAY");
    // The value is copied because the setenv below may invalidate the pointer getenv returned.
    const std::string saved = display ? display : "";
    // A display has to be named here, even one that does not exist, so that the missing program is
    // what fails and not the lack of a display.
    setenv("DISPLAY", ":99999", 1);
    int id = open("http://127.0.0.1:8380/a");
    auto view = DesktopHostServices::findWebView(id);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->real);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("cannot start /nonexistent/droppiece-webview"), std::string::npos);

    // Now the reverse: the program exists, and both display variables are cleared, so only the
    // missing display can cause the fallback. This case is logged as information, while the failed
    // start above was an error.
    DesktopHostServices::setWebViewProgram("/bin/true");
    unsetenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string savedWayland = wayland ? wayland : "";
    unsetenv("WAYLAND_DISPLAY");
    id = open("http://127.0.0.1:8380/a");
    view = DesktopHostServices::findWebView(id);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->real);
    EXPECT_TRUE(std::any_of(infos.begin(), infos.end(), [](const std::string& line) {
        return line.find("createWebView") != std::string::npos &&
               line.find("stand-in (no display)") != std::string::npos;
    }));
    // A variable that was not set before needs no restoring, since both are unset by this point.
    if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
    if (!savedWayland.empty()) setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
}

}  // namespace
