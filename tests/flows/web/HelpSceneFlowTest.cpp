// The help and information screens pushed over a screen as a player opens them, in virtual time:
// the page each opens, what each page link does, closing, and the tutorial link.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Classes/shell/DeviceLanguage.h"
#include "Classes/shell/GameSettings.h"
#include "Classes/shell/HelpScene.h"
#include "Classes/shell/HelpScenePages.h"
#include "Classes/shell/InfoScene.h"
#include "Classes/shell/LocalizedString.h"
#include "Classes/shell/MyBaseScene.h"
#include "Classes/shell/MyHelpers.h"
#include "bridge/MyOSService.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/host/JniRegistry.h"
#include "engine/io/FileUtils.h"
#include "engine/io/KeyValueStore.h"
#include "engine/media/RecordingAudioEngine.h"
#include "engine/scene/Scene.h"
#include "tests/unit/bridge/HostCallRecorder.h"

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

namespace {

constexpr const char* OS = "jp/co/brivano/util/OSServiceHelpers";
constexpr const char* HELPERS = "jp/co/brivano/util/MyHelpers";

std::string resourceRoot() {
#ifdef DP_BUILD_RESOURCES
    if (fs::exists(fs::path(DP_BUILD_RESOURCES) / "resources-iphone")) return DP_BUILD_RESOURCES;
#endif
    const char* source = std::getenv("DP_SOURCE_DIR");
    return std::string(source ? source : ".") + "/resources";
}

const std::string OPEN_URL = "OSServiceHelpers.openURL(Ljava/lang/String;)Z ";
const std::string MAIL = "MyHelpers.openSupportMail()V";

class WebScreensTest : public ::testing::Test {
  protected:
    void SetUp() override {
        director()->reset();
        director()->setFrameSize(640, 960);
        director()->setDesignResolutionSize(320, 480, engine::ResolutionPolicy::SHOW_ALL);
        MyHelpers::cancelPopupLayer();
        mPrevious = engine::setLogSink([this](engine::LogLevel level, const std::string& text) {
            if (level == engine::LogLevel::ERROR) errors.push_back(text);
        });
        mWork = fs::temp_directory_path() / ("web_flow_" + std::to_string(getpid()));
        fs::create_directories(mWork);
        auto* files = engine::FileUtils::getInstance();
        files->setResourceRoot(resourceRoot());
        files->setSearchPaths({"Published-iOS"});
        files->setSearchResolutionsOrder({"resources-iphone"});
        files->setWritablePath(mWork.string() + "/");
        ASSERT_TRUE(engine::KeyValueStore::getInstance()->open((mWork / "store.sqlite").string()));
        auto audio = std::make_unique<engine::RecordingAudioEngine>();
        audioEngine = audio.get();
        engine::AudioEngine::setInstance(std::move(audio));
        GameSettings::clear();
        DeviceLanguage::force("en");
        LocalizedStrings::reset();
        MyOSService::resetForTests();
        host.handle(OS, "createWebView", "(Ljava/lang/String;IIIIZZ)I", engine::JniValue(7));
        host.handle(OS, "removeFromSuperview", "(I)V");
        host.handle(OS, "openURL", "(Ljava/lang/String;)Z", engine::JniValue(true));
        host.handle(HELPERS, "openSupportMail", "()V");
        host.handle(HELPERS, "showSupportReviewAlert", "(Ljava/lang/String;)V");
        host.handle(HELPERS, "getAppVersion", "()Ljava/lang/String;",
                    engine::JniValue(std::string("1.4.2")));

        // The screen the player opens help from.
        mBottom = engine::Scene::create();
        mBottom->addChild(MyBaseScene::create());
        director()->runWithScene(mBottom.get());
        step();
        HelpScene::setTutorialSceneFactory([this] {
            ++tutorialsOpened;
            tutorial = engine::Scene::create();
            return tutorial.get();
        });
    }
    void TearDown() override {
        HelpScene::setTutorialSceneFactory(nullptr);
        mBottom = nullptr;
        tutorial = nullptr;
        director()->reset();
        MyOSService::resetForTests();
        GameSettings::clear();
        DeviceLanguage::force("");
        engine::AudioEngine::setInstance(nullptr);
        engine::KeyValueStore::getInstance()->close();
        engine::setLogSink(mPrevious);
        fs::remove_all(mWork);
    }
    static engine::Director* director() { return engine::Director::getInstance(); }
    static void step() { director()->step(1.0f / 60); }

    // Pushes the help screen as the title screen's Help button does.
    HelpScene* pushHelp() {
        engine::Scene* scene = HelpScene::createScene();
        if (!scene) return nullptr;
        director()->pushScene(scene);
        step();
        return dynamic_cast<HelpScene*>(scene->getChildren().back());
    }
    InfoScene* pushInfo() {
        engine::Scene* scene = InfoScene::createScene();
        if (!scene) return nullptr;
        director()->pushScene(scene);
        step();
        return dynamic_cast<InfoScene*>(scene->getChildren().back());
    }
    // What the host's web view would be told for a link: the game's answer through the bridge.
    static bool link(const std::string& url) {
        return MyOSService::onShouldOverrideUrlLoading(7, url);
    }
    size_t effects() const { return audioEngine->getPlayedEffects().size(); }

    HostCallRecorder host;
    engine::RecordingAudioEngine* audioEngine = nullptr;
    std::vector<std::string> errors;
    engine::RefPtr<engine::Scene> mBottom;
    engine::RefPtr<engine::Scene> tutorial;
    int tutorialsOpened = 0;

  private:
    engine::LogSink mPrevious;
    fs::path mWork;
};

TEST_F(WebScreensTest, HelpOpensTheEnglishPageOverItsFrameAndClosingRemovesTheView) {
    HelpScene* help = pushHelp();
    ASSERT_NE(help, nullptr) << (errors.empty() ? "" : errors.front());
    EXPECT_EQ(help->getUrl(), "http://127.0.0.1:8380/common_contents/pebblerun/help/index_en.html");
    Calls calls = host.take();
    ASSERT_FALSE(calls.empty());
    // The frame under the 44-point header of the short design, in device pixels (scale 2).
    EXPECT_EQ(calls.front(),
              "OSServiceHelpers.createWebView(Ljava/lang/String;IIIIZZ)I "
              "http://127.0.0.1:8380/common_contents/pebblerun/help/index_en.html"
              "|0|94|640|760|true|true");
    EXPECT_EQ(director()->getSceneStackSize(), 2u);

    EXPECT_TRUE(link("close:"));
    step();
    EXPECT_EQ(director()->getSceneStackSize(), 1u);
    EXPECT_EQ(effects(), 1u);
    EXPECT_EQ(host.take(), Calls{"OSServiceHelpers.removeFromSuperview(I)V 7"});
    // Leaving cleared the link hook: a later view without the game's hook loads every link.
    EXPECT_FALSE(link("close:"));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(WebScreensTest, HelpOnAJapaneseDeviceOpensTheJapanesePage) {
    DeviceLanguage::force("ja");
    HelpScene* help = pushHelp();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->getUrl(), "http://127.0.0.1:8380/common_contents/pebblerun/help/index_ja.html");
}

// The help page's links, first rule that matches wins.
TEST_F(WebScreensTest, HelpLinkTable) {
    GameSettings::set("pages.baseUrl", "https://pages.example.com");
    struct Case {
        const char* url;
        bool handled;
        Calls host;
        size_t sounds;
    };
    const Case cases[] = {
        // A page of the configured host is loaded by the view.
        {"https://pages.example.com/common_contents/pebblerun/help/index_en.html#chains",
         false,
         {},
         0},
        {"HTTPS://Pages.Example.com:443/common_contents/pebblerun/help/index_ja.html",
         false,
         {},
         0},
        // Review, mail and other hosts leave the game.
        {"review:", true, {OPEN_URL + "market://details?id=jp.co.brivano.pebblerun"}, 1},
        {"mailto:support@brivano.example", true, {MAIL}, 1},
        {"https://www.example.org/", true, {OPEN_URL + "https://www.example.org/"}, 1},
        // Same name over cleartext or on another port: another host.
        {"http://pages.example.com/x", true, {OPEN_URL + "http://pages.example.com/x"}, 1},
        {"https://pages.example.com:8443/x",
         true,
         {OPEN_URL + "https://pages.example.com:8443/x"},
         1},
        // Not a command (whole-url match), and no scheme the view may load or the game may open.
        {"close:x", true, {}, 0},
        // An address with a user part names its host in a way players misread: refused.
        {"https://pages.example.com@evil.example/", true, {}, 0},
        {"tutorial:now", true, {}, 0},
        {"javascript:alert(1)", true, {}, 0},
        {"file:///etc/passwd", true, {}, 0},
        {"intent://scan/#Intent;scheme=zxing;end", true, {}, 0},
        {"", true, {}, 0},
    };
    HelpScene* help = pushHelp();
    ASSERT_NE(help, nullptr) << (errors.empty() ? "" : errors.front());
    host.take();
    for (const Case& c : cases) {
        const size_t before = effects();
        EXPECT_EQ(link(c.url), c.handled) << c.url;
        EXPECT_EQ(host.take(), c.host) << c.url;
        EXPECT_EQ(effects() - before, c.sounds) << c.url;
    }
    // Nothing above closed the screen or started the tutorial.
    step();
    EXPECT_EQ(director()->getSceneStackSize(), 2u);
    EXPECT_EQ(tutorialsOpened, 0);
}

TEST_F(WebScreensTest, TutorialLinkRunsAtTheNextFrameAfterTheViewIsGone) {
    // Help over a screen over the bottom screen: the tutorial replaces the bottom.
    engine::Scene* middle = engine::Scene::create();
    middle->addChild(MyBaseScene::create());
    director()->pushScene(middle);
    step();
    ASSERT_NE(pushHelp(), nullptr);
    host.take();
    ASSERT_EQ(director()->getSceneStackSize(), 3u);

    EXPECT_TRUE(link("tutorial:"));
    EXPECT_TRUE(link("tutorial:"));  // a double tap runs it once
    // Nothing changes inside the web view's callback.
    EXPECT_EQ(tutorialsOpened, 0);
    EXPECT_EQ(director()->getSceneStackSize(), 3u);
    EXPECT_TRUE(host.take().empty());

    step();
    EXPECT_EQ(tutorialsOpened, 1);
    EXPECT_EQ(host.take(), Calls{"OSServiceHelpers.removeFromSuperview(I)V 7"});
    EXPECT_FALSE(MyOSService::sWebViewCallbackFunc);
    step();
    EXPECT_EQ(director()->getSceneStackSize(), 1u);
    EXPECT_EQ(director()->getRunningScene(), tutorial.get());
    EXPECT_TRUE(host.take().empty());  // the view is not removed twice
}

TEST_F(WebScreensTest, APageHostThatIsNotHttpsOrLoopbackOpensNoView) {
    for (const char* base : {"http://pages.example.com", "ftp://127.0.0.1", "https://"}) {
        GameSettings::set("pages.baseUrl", base);
        errors.clear();
        HelpScene* help = pushHelp();
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->getWebViewId(), -1) << base;
        EXPECT_TRUE(host.take().empty()) << base;
        ASSERT_EQ(errors.size(), 1u) << base;
        EXPECT_NE(errors[0].find("pages.baseUrl"), std::string::npos);
        director()->popScene();
        step();
    }
    for (const char* base : {"http://localhost:8380", "http://[::1]:8380", "http://127.0.0.2"}) {
        GameSettings::set("pages.baseUrl", base);
        EXPECT_FALSE(HelpScenePages::helpUrl("en").empty()) << base;
    }
}

TEST_F(WebScreensTest, InfoShowsTheVersionAndEveryLinkLeavesTheGame) {
    InfoScene* info = pushInfo();
    ASSERT_NE(info, nullptr) << (errors.empty() ? "" : errors.front());
    ASSERT_NE(info->getVersionLabel(), nullptr);
    EXPECT_EQ(info->getVersionLabel()->getString(), "Ver. 1.4.2");
    EXPECT_EQ(info->getUrl(), "http://127.0.0.1:8380/common_contents/appinfo/android/en/");
    EXPECT_TRUE(info->isExistNativeView());
    EXPECT_FALSE(MyHelpers::canAddPopupScene(director()->getRunningScene()));
    const Calls created = host.take();
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[1],
              "OSServiceHelpers.createWebView(Ljava/lang/String;IIIIZZ)I "
              "http://127.0.0.1:8380/common_contents/appinfo/android/en/"
              "|0|198|640|564|false|true");

    struct Case {
        const char* url;
        Calls host;
    };
    const Case cases[] = {
        {"mailto:support@brivano.example", {MAIL}},
        {"http://127.0.0.1:8380/common_contents/appinfo/android/en/more.html",
         {OPEN_URL + "http://127.0.0.1:8380/common_contents/appinfo/android/en/more.html"}},
        {"https://play.example.com/store/apps", {OPEN_URL + "https://play.example.com/store/apps"}},
        // The profile page opens in the social network's app when the phone has it.
        {"https://www.facebook.com/brivano", {OPEN_URL + "fb://profile/100001234567890"}},
        {"market://details?id=x", {}},
        {"javascript:void(0)", {}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(link(c.url)) << c.url;
        EXPECT_EQ(host.take(), c.host) << c.url;
    }

    // Without the app the profile link falls back to the web address.
    host.handle(OS, "openURL", "(Ljava/lang/String;)Z", engine::JniValue(false));
    EXPECT_TRUE(link("http://www.facebook.com/brivano"));
    EXPECT_EQ(host.take(), (Calls{OPEN_URL + "fb://profile/100001234567890",
                                  OPEN_URL + "http://www.facebook.com/brivano"}));

    info->onClickReview();
    info->onClickReview();  // within half a second: ignored
    EXPECT_EQ(host.take(), (Calls{"MyHelpers.showSupportReviewAlert(Ljava/lang/String;)V "
                                  "market://details?id=jp.co.brivano.pebblerun"}));
    info->onClickClose();
    step();
    EXPECT_EQ(director()->getSceneStackSize(), 1u);
    EXPECT_EQ(host.take(), Calls{"OSServiceHelpers.removeFromSuperview(I)V 7"});
}

}  // namespace
