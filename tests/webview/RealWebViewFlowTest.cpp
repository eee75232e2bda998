// The help screen with the real web view: the game (headless, in virtual time) opens help from
// the title screen as a player does, droppiece-webview shows the reference server's help page in
// WebKitGTK on a private virtual display, and links clicked in the page reach the game's link
// hook on the main thread: "close:" pops the help screen, "tutorial:" opens the tutorial's pre-play
// screen. Skipped when droppiece-webview was not built (no WebKitGTK) or there is no Xvfb.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Classes/account/GameUser.h"
#include "Classes/headless/HeadlessGame.h"
#include "Classes/play/PlayScene.h"
#include "Classes/play/PrePlayScene.h"
#include "Classes/shell/AppliTopScene.h"
#include "Classes/shell/GameApplication.h"
#include "Classes/shell/GameSettings.h"
#include "Classes/shell/HelpScene.h"
#include "Classes/shell/InfoScene.h"
#include "Classes/shell/MyHelpers.h"
#include "bridge/MyOSService.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/Scale9Sprite.h"
#include "host/desktop/DesktopHostServices.h"
#include "tests/server/ServerProcess.h"
#include "tests/webview/VirtualDisplay.h"

namespace fs = std::filesystem;

namespace {

class RealWebViewFlow : public ::testing::Test {
  protected:
    void SetUp() override {
#ifndef DP_WEBVIEW_PROGRAM
        GTEST_SKIP() << "droppiece-webview was not built (no webkit2gtk-4.1): no real web view";
#else
        std::string error;
        if (!mDisplay.start(error)) GTEST_SKIP() << error << ": no display for the web view";
        mSavedDisplay = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        setenv("DISPLAY", mDisplay.name().c_str(), 1);
        ASSERT_TRUE(mServer.start(DP_SERVER_BINARY, makeTempDir("webview_flow_server"),
                                  {"--content", DP_SERVER_CONTENT, "--no-verify"}, error))
            << error;

        HeadlessGame::Config config = HeadlessGame::playConfig(480, "webview_flow");
        config.language = "en";
        mGame = std::make_unique<HeadlessGame>(config);
        GameUser::destroyInstance();
        AppliTopScene::resetHooks();
        AppliTopScene::hooks().newUserFlow = [](AppliTopScene*) {};
        AppliTopScene::hooks().dailyPresent = [](AppliTopScene*, bool) {};
        DesktopHostServices::install();
        DesktopHostServices::setWebViewProgram(DP_WEBVIEW_PROGRAM);
        // Links that leave the game are written down, not handed to the desktop's browser.
        DesktopHostServices::setUrlOpener([this](const std::string& url) {
            std::lock_guard<std::mutex> lock(mOpenedMutex);
            mOpened.push_back(url);
            return true;
        });
        // The title as the splash leads to it, with the game's own tutorial factory in place.
        GameApplication::setLaunchSceneFactory([] { return AppliTopScene::createScene(); });
        director()->setFrameSize(320, 480);
        mApp = std::make_unique<GameApplication>();
        ASSERT_TRUE(mApp->applicationDidFinishLaunching());
        GameSettings::set("pages.baseUrl", mServer.baseUrl());
        advance(0.5);
        ASSERT_NE(title(), nullptr) << "the title screen first";
#endif
    }
    void TearDown() override {
        DesktopHostServices::uninstall();
        DesktopHostServices::setUrlOpener(nullptr);
        if (mApp) {
            director()->reset();
            mApp.reset();
        }
        GameApplication::setLaunchSceneFactory(nullptr);
        AppliTopScene::resetHooks();
        GameUser::destroyInstance();
        mGame.reset();
        mServer.stop();
        mDisplay.stop();
        if (!mSavedDisplay.empty()) setenv("DISPLAY", mSavedDisplay.c_str(), 1);
    }

    static engine::Director* director() {
        return engine::Director::getInstance();
    }
    static void advance(double seconds) {
        engine::HeadlessEngine::advance(seconds);
    }
    static engine::Node* topmost() {
        engine::Scene* running = director()->getRunningScene();
        return running && running->getChildrenCount() ? running->getChildren().back() : nullptr;
    }
    static AppliTopScene* title() {
        return dynamic_cast<AppliTopScene*>(topmost());
    }
    static engine::Node* buttonShowing(engine::Node* root, const std::string& frameName) {
        engine::SpriteFrame* wanted =
            engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
        if (!root || !wanted) return nullptr;
        if (auto* button = dynamic_cast<engine::ControlButton*>(root)) {
            engine::Scale9Sprite* back =
                button->getBackgroundSpriteForState(engine::Control::State::NORMAL);
            if (back && back->getSpriteFrame() == wanted) return button;
        }
        for (engine::Node* child : root->getChildren()) {
            if (engine::Node* found = buttonShowing(child, frameName)) return found;
        }
        return nullptr;
    }
    static void tap(engine::Node* node) {
        ASSERT_NE(node, nullptr);
        const engine::Size size = node->getContentSize();
        director()->getEventDispatcher()->tap(
            node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
    }
    // Frames of virtual time, with real time for the viewer, until `done` or 20 real seconds.
    template <class Done>
    static bool runUntil(Done done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            advance(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // Taps the title's button showing `icon` and waits for the page of the screen it opens in
    // the real view.
    template <class Screen>
    Screen* openFromTitle(const char* icon) {
        advance(0.6);  // past the title's tap guard
        tap(buttonShowing(director()->getRunningScene(), icon));
        advance(1.0 / 60);
        auto* screen = dynamic_cast<Screen*>(topmost());
        if (screen == nullptr) {
            ADD_FAILURE() << icon << " did not open its screen";
            return nullptr;
        }
        auto view = DesktopHostServices::findWebView(screen->getWebViewId());
        if (!view || !view->real) {
            ADD_FAILURE() << "no real web view for the page";
            return nullptr;
        }
        const bool loaded = DesktopHostServices::waitForWebView(
            screen->getWebViewId(),
            [](const DesktopHostServices::WebView& v) { return v.loads > 0; }, 20);
        if (!loaded) {
            view = DesktopHostServices::findWebView(screen->getWebViewId());
            ADD_FAILURE() << "the page did not load: "
                          << (view && !view->errors.empty() ? view->errors.front() : "");
            return nullptr;
        }
        return screen;
    }
    HelpScene* openHelp() {
        return openFromTitle<HelpScene>("icon_help");
    }
    std::vector<std::string> opened() {
        std::lock_guard<std::mutex> lock(mOpenedMutex);
        return mOpened;
    }

    VirtualDisplay mDisplay;
    std::string mSavedDisplay;
    ServerProcess mServer;
    std::unique_ptr<HeadlessGame> mGame;
    std::unique_ptr<GameApplication> mApp;
    std::mutex mOpenedMutex;
    std::vector<std::string> mOpened;
};

TEST_F(RealWebViewFlow, ThePagesCloseLinkPopsTheHelpScreen) {
    HelpScene* help = openHelp();
    ASSERT_NE(help, nullptr);
    const int id = help->getWebViewId();
    auto view = DesktopHostServices::findWebView(id);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->url, mServer.baseUrl() + "/common_contents/pebblerun/help/index_en.html");
    EXPECT_EQ(director()->getSceneStackSize(), 2u);

    ASSERT_TRUE(DesktopHostServices::clickWebViewElement(id, "closeLink"));
    ASSERT_TRUE(runUntil([] { return director()->getSceneStackSize() == 1u; }))
        << "the close link did not pop the help screen";
    advance(1.0 / 60);
    EXPECT_NE(title(), nullptr) << "back on the title";
    // Leaving the screen closed its view.
    EXPECT_FALSE(DesktopHostServices::findWebView(id));
}

TEST_F(RealWebViewFlow, ThePagesTutorialLinkOpensTheTutorial) {
    HelpScene* help = openHelp();
    ASSERT_NE(help, nullptr);
    const int id = help->getWebViewId();
    ASSERT_TRUE(DesktopHostServices::clickWebViewElement(id, "tutorialLink"));
    ASSERT_TRUE(runUntil([] { return PrePlayScene::getCurrent() != nullptr; }))
        << "the tutorial link did not open the tutorial's pre-play screen";
    EXPECT_EQ(PlayScene::gameIndex, -1) << "the tutorial's mode";
    EXPECT_EQ(director()->getSceneStackSize(), 1u) << "the tutorial replaces the whole stack";
    EXPECT_FALSE(DesktopHostServices::findWebView(id)) << "the view went before the switch";
    EXPECT_FALSE(MyOSService::sWebViewCallbackFunc) << "the help screen's hook went with it";
    // The link was the game's to handle: the view neither loaded nor refused it.
    for (const std::string& e : mGame->errors()) {
        EXPECT_EQ(e.find("web view"), std::string::npos) << e;
    }
}

TEST_F(RealWebViewFlow, AnInfoPageLinkLeavesTheGameAndThePageStays) {
    InfoScene* info = openFromTitle<InfoScene>("icon_info");
    ASSERT_NE(info, nullptr);
    const int id = info->getWebViewId();
    const std::string page = mServer.baseUrl() + "/common_contents/appinfo/android/en/";
    ASSERT_TRUE(DesktopHostServices::clickWebViewElement(id, "followLink"));
    // The profile opens in the social network's app where there is one; the desktop has none,
    // so the game falls back to the profile's web address.
    ASSERT_TRUE(runUntil([this] { return !opened().empty(); })) << "the link was not opened";
    EXPECT_EQ(opened(), std::vector<std::string>{"https://www.facebook.com/brivano"});
    // The view did not go there itself.
    advance(0.2);
    auto view = DesktopHostServices::findWebView(id);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->url, page);
    EXPECT_EQ(view->loads, 1);
    EXPECT_EQ(director()->getSceneStackSize(), 2u);
}

}  // namespace
