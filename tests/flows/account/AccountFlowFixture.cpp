// The account flows' fixture.
#include "tests/flows/account/AccountFlowFixture.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "Classes/account/DailyBonusScene.h"
#include "Classes/account/MyHttpHelpers.h"
#include "Classes/headless/HeadlessGame.h"
#include "Classes/shell/DeviceLanguage.h"
#include "Classes/shell/ErrorScene.h"
#include "Classes/shell/GameOptions.h"
#include "Classes/shell/GameSettings.h"
#include "Classes/shell/LocalizedString.h"
#include "Classes/shell/MyBaseScene.h"
#include "Classes/shell/MyHelpers.h"
#include "bridge/MyOSService.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/host/JniRegistry.h"
#include "engine/io/FileUtils.h"
#include "engine/io/HttpClient.h"
#include "engine/io/KeyValueStore.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/RecordingAudioEngine.h"
#include "engine/scene/Scene.h"
#include "host/desktop/DesktopHostServices.h"
#include "tests/TestFiles.h"

namespace fs = std::filesystem;

namespace accountflow {

namespace {}  // namespace

// Works from the bottom up: clock and director, server, files and store, settings, host handlers,
// then the user and the screen. A failed ASSERT here skips the test body, but TearDown still runs.
void AccountFlowTest::SetUp() {
    engine::Clock::setCurrent(&clock);
    // A fixed seed makes draws from the drand48 family repeat from run to run.
    srand48(20260501);
    engine::Director* director = engine::Director::getInstance();
    director->reset();
    director->setDesignResolutionSize(320, 568, engine::ResolutionPolicy::SHOW_ALL);
    MyHelpers::cancelPopupLayer();
    // Collected errors are not passed on to the previous sink, which is kept so that TearDown can
    // put it back.
    mPrevious = engine::setLogSink([this](engine::LogLevel level, const std::string& text) {
        if (level == engine::LogLevel::ERROR) mErrors.push_back(text);
    });

    mWork = makeTempDir("dp-account-flow");
    ASSERT_FALSE(mWork.empty());
    ASSERT_TRUE(copyTree(DP_SERVER_CONTENT, contentDir()));
    std::string error;
    ASSERT_TRUE(mServer.start(DP_SERVER_BINARY, mWork + "/run", {"--content", contentDir()}, error))
        << error;

    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setResourceRoot(HeadlessGame::findResourceRoot());
    files->setSearchPaths({"Published-iOS"});
    files->setSearchResolutionsOrder({"resources-iphone"});
    fs::create_directories(mWork + "/writable");
    files->setWritablePath(mWork + "/writable/");
    ASSERT_TRUE(engine::KeyValueStore::getInstance()->open(mWork + "/writable/store.sqlite"));
    GameOptions::getInstance()->load();
    engine::AudioEngine::setInstance(std::make_unique<engine::RecordingAudioEngine>());

    // The addresses can be set only now, because baseUrl() depends on the server having started.
    GameSettings::clear();
    GameSettings::set("wapi.baseUrl", baseUrl());
    GameSettings::set("ranking.baseUrl", baseUrl());
    DeviceLanguage::force("en");
    LocalizedStrings::reset();
    MyHttpHelpers::resetTimeouts();

    engine::JniRegistry::clear();
    MyOSService::resetForTests();
    DesktopHostServices::install();
    DesktopHostServices::clearNotifications();
    // Must follow the registry's clear(), which would drop it. The handler reads mAppVersion at
    // each call, so setAppVersion also works in the middle of a test.
    engine::JniRegistry::install(
        MyOSService::HELPERS_CLASS, "getAppVersion", "()Ljava/lang/String;",
        [this](const engine::JniArgs&) { return engine::JniValue(mAppVersion); });
    engine::JniRegistry::install(MyOSService::OS_SERVICE_CLASS, "openURL", "(Ljava/lang/String;)Z",
                                 [this](const engine::JniArgs& args) {
                                     // An argument that is not a string is recorded as "", so the
                                     // call still counts in openedUrls().
                                     const auto* url = std::get_if<std::string>(&args.at(0));
                                     mOpened.push_back(url ? *url : "");
                                     return engine::JniValue(true);
                                 });

    // Drops a user left by an earlier test, so the next getInstance() starts from the store opened
    // above.
    GameUser::destroyInstance();
    // One second before the manual clock's start, so a server time received during the test is
    // later than the activation and getNow() can run on from it.
    GameUser::setAppActiveTime(LOCAL_START - 1);
    GameUser::setTutorialSceneFactory([this] {
        ++tutorialScenes;
        return engine::Scene::create();
    });

    screen = engine::Scene::create();
    // `screen` is a raw pointer; this reference keeps it valid when the director moves on to the
    // tutorial's scene.
    mScreenKeep = screen;
    screen->addChild(MyBaseScene::create());
    director->runWithScene(screen);
    advance(0.1f);
}

// The order matters: replies are drained first, then the client goes before the user its callbacks
// may reach, and the server stops before its directory is deleted.
void AccountFlowTest::TearDown() {
    // Replies still on their way are delivered while the user they answer is alive, also after
    // a test that left the application in the background (no frames, so no replies handled).
    engine::Director::getInstance()->startAnimation();
    settle(5);
    engine::HttpClient::destroyInstance();
    GameUser::destroyInstance();
    GameUser::setTutorialSceneFactory(nullptr);
    MyHelpers::cancelPopupLayer();
    engine::Director::getInstance()->reset();
    mScreenKeep = nullptr;
    screen = nullptr;
    DesktopHostServices::uninstall();
    DesktopHostServices::clearNotifications();
    engine::JniRegistry::clear();
    MyOSService::resetForTests();
    GameSettings::clear();
    DeviceLanguage::force("");
    LocalizedStrings::reset();
    MyHttpHelpers::resetTimeouts();
    engine::KeyValueStore::getInstance()->close();
    engine::setLogSink(mPrevious);
    // The clock is a member and the log sink's lambda captures this fixture, so both globals must
    // let go before the fixture is destroyed.
    engine::Clock::setCurrent(nullptr);
    mServer.stop();
    fs::remove_all(mWork);
}

// Moves virtual time only. Replies need real time to arrive, so waiting for the server goes
// through waitUntil.
void AccountFlowTest::advance(float seconds) {
    engine::Director::getInstance()->advance(seconds);
}

void AccountFlowTest::settle(double realSeconds) {
    // A reply may send the next request, so it takes a few quiet frames in a row.
    for (int quiet = 0; quiet < 3;) {
        const bool idle = engine::HttpClient::getInstance().pendingCount() == 0;
        // Idleness is sampled before the wait, so a pass that had to wait counts as zero. With one
        // request pending the passes give 0, 1, 2, 3; with none, three frames (0.05 s of virtual
        // time) are enough.
        quiet = idle ? quiet + 1 : 0;
        // The limit applies to each pass, so a follow-up request gets the full time again. Running
        // out ends the loop without failing the test.
        if (!waitUntil([] { return engine::HttpClient::getInstance().pendingCount() == 0; },
                       realSeconds)) {
            break;
        }
        advance(1.0f / 60);
    }
}

// `done` is tested before the deadline, so a condition that already holds returns true without
// running a frame. The deadline uses the steady clock because the game's clock is manual.
bool AccountFlowTest::waitUntil(const std::function<bool()>& done, double realSeconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        advance(1.0f / 60);
        // Leaves the network real time between frames. Virtual time runs faster than real time
        // could demand: 60 rounds make one virtual second but may take little more than 60 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The ordered type keeps the file's key order when a document is changed and written back. Text
// that is not JSON makes the parse throw.
nlohmann::ordered_json AccountFlowTest::params() const {
    return nlohmann::ordered_json::parse(testfiles::readFile(contentDir() + "/app_params.json"));
}

void AccountFlowTest::writeParams(const nlohmann::ordered_json& doc) const {
    writeParamsText(doc.dump(2));
}

void AccountFlowTest::writeParamsText(const std::string& text) const {
    // Written aside and renamed, so the server never reads half a file.
    const std::string path = contentDir() + "/app_params.json";
    {
        // The inner block closes the stream, and so flushes it, before the rename puts the file in
        // place.
        std::ofstream out(path + ".new", std::ios::binary | std::ios::trunc);
        out << text;
    }
    fs::rename(path + ".new", path);
}

std::vector<std::string> AccountFlowTest::requests() const {
    std::vector<std::string> lines;
    std::istringstream in(mServer.log());
    for (std::string line; std::getline(in, line);) {
        const size_t post = line.find(" POST ");
        // Cuts whatever precedes the method, so tests can compare whole lines: "x POST /a" is
        // found at 1 and kept from 2 as "POST /a". Lines without a POST are dropped.
        if (post != std::string::npos) lines.push_back(line.substr(post + 1));
    }
    return lines;
}

std::string AccountFlowTest::registerOnServer(const std::string& nickname) {
    std::string id;
    MyHelpers::postRequest(baseUrl() + "/rest/wapi/ranking/@regist_user/", {},
                           {{"app_id", "43"}, {"nickname", nickname}},
                           MyHttpHelpers::JsonCallback([&](int, engine::Json* root) {
                               // "-" marks a reply without a readable id. An empty string would
                               // look like no reply yet and keep the wait below running until its
                               // limit.
                               id = root ? root->getString("userId", "-") : "-";
                           }));
    EXPECT_TRUE(waitUntil([&] { return !id.empty(); }));
    return id;
}

void AccountFlowTest::registerPlayer(const std::string& nickname) {
    int answers = 0;
    user()->regUser(nickname, [&](bool ok) {
        EXPECT_TRUE(ok);
        ++answers;
    });
    // Waits for the message or the lives, not for the callback, which comes before the parameters
    // are loaded. `life` stays at -1 until then, so 0 or more means loaded.
    ASSERT_TRUE(waitUntil([&] { return shownMessage() != nullptr || user()->life >= 0; }));
    // There may be no welcome message, for instance when the parameters have none or it is already
    // marked as seen.
    if (MessageScene* welcome = shownMessage()) tapOK(welcome);
    ASSERT_TRUE(waitUntil([&] { return user()->life >= 0; }));
    EXPECT_EQ(answers, 1);
}

// Looks only at the front of the queue. A popup without a parent is queued but not on screen, so
// it counts as not shown.
MessageScene* AccountFlowTest::shownMessage() {
    if (MyHelpers::mPopups.empty()) return nullptr;
    auto* popup = dynamic_cast<MessageScene*>(MyHelpers::mPopups.front().popup.get());
    return popup && popup->getParent() ? popup : nullptr;
}

void AccountFlowTest::tapOK(MessageScene* popup) {
    tapButton(popup->getOKButton());
}

void AccountFlowTest::tapClose(MessageScene* popup) {
    tapButton(popup->getCloseButton());
}

void AccountFlowTest::tapButton(engine::Node* button) {
    ASSERT_NE(button, nullptr);
    // As a player does: once the popup has popped up, a tap on the button's middle.
    advance(0.2f);
    const engine::Size size = button->getContentSize();
    // The middle is given in the button's own coordinates, (50, 20) for a 100 by 40 button, and
    // converted because the dispatcher taps at a world position.
    const engine::Vec2 middle =
        button->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
    engine::Director::getInstance()->getEventDispatcher()->tap(middle);
    advance(0.3f);
}

// A message may come before the bonus and must be closed first. The close button is used because
// OK may open the message's link. Each of the two waits has its own limit.
bool AccountFlowTest::waitForBonus() {
    if (!waitUntil([&] { return shownPopup<DailyBonusScene>() || shownMessage(); })) return false;
    if (MessageScene* message = shownMessage()) tapClose(message);
    return waitUntil([&] { return shownPopup<DailyBonusScene>() != nullptr; });
}

void AccountFlowTest::showScreen() {
    screen = engine::Scene::create();
    screen->addChild(MyBaseScene::create());
    // SetUp already started a scene, so this one replaces it; the advance gives the switch time to
    // happen before a popup is shown.
    engine::Director::getInstance()->replaceScene(screen);
    advance(0.1f);
}

// Counts the whole queue, not just its front, so a second error waiting behind the first is
// noticed by tests that expect exactly one.
int AccountFlowTest::errorPopups() const {
    int shown = 0;
    for (const MyHelpers::PopupEntry& entry : MyHelpers::mPopups) {
        if (dynamic_cast<ErrorScene*>(entry.popup.get())) ++shown;
    }
    return shown;
}

}  // namespace accountflow
