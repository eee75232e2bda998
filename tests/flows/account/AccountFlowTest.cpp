// A player's account against the real reference server: registration and its three calls in
// order, the stored-id check, the server clock, the application parameters, the welcome message,
// the operator's announcement with its picture, the update prompt, and one failure for every
// kind of broken reply.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <ostream>
#include <thread>

#include "Classes/account/MyHttpHelpers.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/GameSettings.h"
#include "Classes/shell/LoadingScene.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/MyUserDefault.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventKeyboard.h"
#include "engine/io/HttpClient.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Scene.h"
#include "tests/flows/account/AccountFlowFixture.h"
#include "tests/flows/account/FaultyServer.h"

using accountflow::AccountFlowTest;
using accountflow::FaultyServer;

namespace {

TEST_F(AccountFlowTest, ANewPlayerRegistersAndTheThreeCallsGoOutInOrder) {
    // The nickname popup freezes the screen under the loading overlay while it registers.
    LoadingScene* overlay = LoadingScene::createLayer();
    ASSERT_NE(overlay, nullptr);
    overlay->startAnimation(screen->getChildren().back());
    size_t inFlightAtCallback = 99;
    int answers = 0;
    user()->regUser("ねこ太郎", [&](bool ok) {
        EXPECT_TRUE(ok);
        ++answers;
        // Between the items and the parameters: nothing is in flight.
        inFlightAtCallback = engine::HttpClient::getInstance().pendingCount();
    });
    ASSERT_TRUE(waitUntil([&] { return shownMessage() != nullptr; }));
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(inFlightAtCallback, 0u);
    ASSERT_TRUE(waitUntil([&] { return requests().size() >= 3; }));
    const auto calls = requests();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0],
              "POST /rest/wapi/ranking/@regist_user/ fields=app_id,nickname status=200 ret=0");
    EXPECT_EQ(calls[1],
              "POST /wapi_gamedata/getGameUserData/ fields=appli_id,game_key,access_key,user_id "
              "status=200 ret=2");
    EXPECT_EQ(calls[2],
              "POST /common_contents/pebblerun/app_data/pebblerun.json "
              "fields=appli_id,access_key,user_id status=200 ret=0");

    // The id is kept with its check value and handed to the host.
    const std::string id = user()->userId;
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(MyUserDefault::getInstance()->getStringForKey("userId"), id);
    EXPECT_EQ(MyUserDefault::getInstance()->getStringForKey("digit").size(), 32u);
    EXPECT_FALSE(user()->itemsNotLoaded);
    EXPECT_FALSE(user()->serverDate.empty());

    // The welcome message comes first; the lives once it is closed; then the tutorial.
    MessageScene* welcome = shownMessage();
    EXPECT_EQ(welcome->getTitleLabel()->getString(), "Welcome!");
    EXPECT_TRUE(welcome->getCloseButton()->isVisible());
    EXPECT_EQ(user()->life, -1);
    EXPECT_EQ(tutorialScenes, 0);
    EXPECT_NE(LoadingScene::findInstance(screen), nullptr);
    tapOK(welcome);
    EXPECT_EQ(user()->life, 5);
    // The registration's last step takes the overlay away and leads to the tutorial.
    EXPECT_EQ(LoadingScene::findInstance(screen), nullptr);
    EXPECT_EQ(tutorialScenes, 1);
    EXPECT_EQ(MyUserDefault::getInstance()->getIntegerForKey("message.key.initialMessage"), 1);
    // A period runs from the first lives on (five of five: full, so no countdown yet).
    EXPECT_EQ(user()->getRecoveryLifeSec(), 0);

    // The next start: the same account, checked against its stored value.
    GameUser::destroyInstance();
    EXPECT_EQ(user()->userId, id);
    EXPECT_EQ(user()->life, 5);
}

TEST_F(AccountFlowTest, AStoredIdWithAWrongCheckValueLoadsAsNotRegistered) {
    registerPlayer("cat");
    const std::string id = user()->userId;
    MyUserDefault::getInstance()->setStringForKey("digit", MyHelpers::createMD5(id));
    GameUser::destroyInstance();
    EXPECT_FALSE(user()->isRegistered());
    // Without an account the clock is not asked, and the caller still hears false.
    const size_t calls = requests().size();
    int answers = 0;
    user()->updateServerTime([&](bool ok) {
        EXPECT_FALSE(ok);
        ++answers;
    });
    EXPECT_EQ(answers, 1);
    advance(0.5f);
    EXPECT_EQ(requests().size(), calls);
}

TEST_F(AccountFlowTest, ARetriedRegistrationMakesNoSecondAccount) {
    // The items load fails once the id is stored (the server refuses the key), then succeeds.
    GameSettings::set("wapi.accessKey", "0000000000000000");
    bool done = false, result = true;
    user()->regUser("once", [&](bool ok) {
        done = true;
        result = ok;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(result);
    const std::string id = user()->userId;
    ASSERT_FALSE(id.empty());
    GameSettings::set("wapi.accessKey", "Qm2rTz8wLp5sVx1N");
    done = false;
    user()->regUser("once", [&](bool ok) {
        done = true;
        result = ok;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(result);
    EXPECT_EQ(user()->userId, id);
    int registrations = 0;
    for (const std::string& line : requests()) {
        if (line.find("@regist_user") != std::string::npos) ++registrations;
    }
    EXPECT_EQ(registrations, 1);
}

TEST_F(AccountFlowTest, TheServerClockIsExtrapolatedOnlyAfterTheApplicationBecameActive) {
    registerPlayer("clock");
    bool done = false;
    user()->updateServerTime([&](bool ok) {
        EXPECT_TRUE(ok);
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // The server's clock is UTC and real: within a few seconds of this machine's.
    const long real = static_cast<long>(std::time(nullptr));
    const int received = user()->getNow();
    EXPECT_LE(std::abs(received - real), 5);
    advance(100);
    EXPECT_NEAR(user()->getNow(), received + 100, 1);
    // Back from the background: frozen at the last server time until a new one arrives.
    GameUser::setAppActiveTime(clock.now());
    advance(3600);
    EXPECT_EQ(user()->getNow(), static_cast<int>(user()->getServerClock()));
}

TEST_F(AccountFlowTest, AParametersFileWithOnlyAMaximumGivesTheDefaultsForTheRest) {
    auto doc = params();
    doc["life"] = {{"maxLife", 8}};
    doc.erase("message");
    writeParams(doc);
    MyUserDefault::getInstance()->setIntegerForKey("message.key.initialMessage", 1);
    registerPlayer("eight");
    EXPECT_EQ(user()->lifeRecoverySec, 60);
    EXPECT_EQ(user()->maxLife, 8);
    EXPECT_EQ(user()->recoverMaxLife, 5);
    EXPECT_EQ(user()->life, 5);
    EXPECT_EQ(MyUserDefault::getInstance()->getIntegerForKey("maxLife"), 8);
    EXPECT_EQ(MyUserDefault::getInstance()->getIntegerForKey("lifeRecoverySec"), 60);
    // The reminders are the operator's, stored for the next start.
    ASSERT_EQ(user()->notificationItems.size(), 3u);
    EXPECT_FLOAT_EQ(user()->notificationItems[1].hour, 72);
    EXPECT_EQ(MyUserDefault::getInstance()->getStringForKey("unuseMessage.en.0"),
              "Your lives are full! Come and drop some pieces.");
    ASSERT_EQ(user()->dailyPresentTable.size(), 12u);
    EXPECT_EQ(user()->dailyPresentTable[3], std::make_pair(8, -2));
}

TEST_F(AccountFlowTest, TheFirstLoadShowsTheWelcomeMessageAndIgnoresTheVersion) {
    auto doc = params();
    doc["version"]["minVersionAndroid"] = "99.0";
    writeParams(doc);
    user()->regUser("first", [](bool) {});
    ASSERT_TRUE(waitUntil([&] { return shownMessage() != nullptr; }));
    EXPECT_FALSE(shownMessage()->okOnly);
    EXPECT_EQ(shownMessage()->getTitleLabel()->getString(), "Welcome!");
    tapClose(shownMessage());
    EXPECT_EQ(user()->life, 5);
    // The next load checks the version: 1.10.0 is older than 99.0.
    bool called = false;
    user()->loadAppParams([&](bool) { called = true; });
    ASSERT_TRUE(waitUntil([&] { return shownMessage() != nullptr; }));
    EXPECT_TRUE(shownMessage()->okOnly);
    EXPECT_FALSE(called);
}

TEST_F(AccountFlowTest, TheUpdatePromptComparesVersionsAsNumbers) {
    registerPlayer("version");
    auto doc = params();
    doc.erase("message");
    doc["version"]["minVersionAndroid"] = "1.9";
    writeParams(doc);
    bool called = false, result = false;
    user()->loadAppParams([&](bool ok) {
        called = true;
        result = ok;
    });
    ASSERT_TRUE(waitUntil([&] { return called; }));
    EXPECT_TRUE(result);
    EXPECT_EQ(shownMessage(), nullptr) << "1.10.0 is newer than 1.9";

    doc["version"]["minVersionAndroid"] = "1.11";
    writeParams(doc);
    called = false;
    user()->loadAppParams([&](bool) { called = true; });
    ASSERT_TRUE(waitUntil([&] { return shownMessage() != nullptr; }));
    MessageScene* prompt = shownMessage();
    EXPECT_TRUE(prompt->okOnly);
    EXPECT_FALSE(prompt->getCloseButton()->isVisible());
    EXPECT_TRUE(prompt->getImage()->isVisible());
    EXPECT_EQ(prompt->getDetailLabel()->getString(),
              "A new version is available. Please update from the store.");
    // OK sends the player to the store and the prompt stays; the back key does not close it.
    tapOK(prompt);
    engine::Director::getInstance()->getEventDispatcher()->keyReleased(
        engine::EventKeyboard::KeyCode::KEY_BACK);
    advance(0.3f);
    EXPECT_EQ(shownMessage(), prompt);
    EXPECT_EQ(openedUrls(),
              std::vector<std::string>{"market://details?id=jp.co.brivano.pebblerun"});
    EXPECT_FALSE(called);
}

TEST_F(AccountFlowTest, AnAnnouncementWithAPictureIsShownOncePerRevisionAndCountsWhenClosed) {
    registerPlayer("news");
    bool called = false;
    user()->loadAppParams([&](bool ok) {
        EXPECT_TRUE(ok);
        called = true;
    });
    ASSERT_TRUE(waitUntil([&] { return shownMessage() != nullptr; }));
    MessageScene* news = shownMessage();
    EXPECT_EQ(news->getTitleLabel()->getString(), "Present week!");
    ASSERT_TRUE(news->getImage()->isVisible());
    ASSERT_NE(news->getImage()->getTexture(), nullptr);
    EXPECT_EQ(news->getImage()->getTexture()->getContentSizeInPixels().width, 480);
    EXPECT_FALSE(called);
    // Not closed yet (the application could be killed now): not seen.
    EXPECT_EQ(MyUserDefault::getInstance()->getIntegerForKey("message.key.message"), 0);
    tapOK(news);
    EXPECT_TRUE(called);
    EXPECT_EQ(MyUserDefault::getInstance()->getIntegerForKey("message.key.message"), 1);
    EXPECT_TRUE(openedUrls().empty()) << "the announcement has no link";

    // Same revision: skipped. A new one with a link that is not allowed: shown, link ignored.
    called = false;
    user()->loadAppParams([&](bool) { called = true; });
    ASSERT_TRUE(waitUntil([&] { return called; }));
    EXPECT_EQ(shownMessage(), nullptr);
    auto doc = params();
    doc["message"]["revision"] = 2;
    doc["message"]["urlAndroid"] = "javascript:alert(1)";
    doc["message"]["image"] = "http://game.example.com/news.png";
    writeParams(doc);
    called = false;
    user()->loadAppParams([&](bool) { called = true; });
    ASSERT_TRUE(waitUntil([&] { return shownMessage() != nullptr; }));
    EXPECT_FALSE(shownMessage()->getImage()->isVisible());
    tapOK(shownMessage());
    EXPECT_TRUE(called);
    EXPECT_TRUE(openedUrls().empty());
    // A revision with an allowed link, closed with the close button: the link stays closed,
    // and the caller is still told the message is done.
    doc["message"]["revision"] = 3;
    doc["message"]["urlAndroid"] = "https://game.example.com/news";
    writeParams(doc);
    called = false;
    user()->loadAppParams([&](bool ok) {
        EXPECT_TRUE(ok);
        called = true;
    });
    ASSERT_TRUE(waitUntil([&] { return shownMessage() != nullptr; }));
    tapClose(shownMessage());
    EXPECT_TRUE(called);
    EXPECT_TRUE(openedUrls().empty());
    EXPECT_EQ(MyUserDefault::getInstance()->getIntegerForKey("message.key.message"), 3);
}

TEST_F(AccountFlowTest, BrokenRepliesGiveExactlyOneFailureEach) {
    registerPlayer("faults");
    struct Case {
        const char* name;
        int status;
        const char* body;
        bool silent;
    };
    const Case cases[] = {
        {"time-out", 200, "{}", true},
        {"server fault", 500, R"({"ret":20,"error":"server fault"})", false},
        {"garbage", 200, "<html>not json", false},
        {"refusal with 200", 200, R"({"ret":13,"error":"wrong access key"})", false},
        {"empty body", 200, "", false},
    };
    MyHttpHelpers::setTimeouts(std::chrono::milliseconds(300), std::chrono::milliseconds(300));
    for (const Case& c : cases) {
        FaultyServer faulty(c.status, c.body, c.silent);
        GameSettings::set("wapi.baseUrl", faulty.url());
        GameSettings::set("ranking.baseUrl", faulty.url());
        int time = 0, params = 0, items = 0, board = 0;
        bool timeOk = true, paramsOk = true, itemsOk = true, boardOk = true;
        user()->updateServerTime([&](bool ok) {
            ++time;
            timeOk = ok;
        });
        user()->loadAppParams([&](bool ok) {
            ++params;
            paramsOk = ok;
        });
        user()->getOwnItems([&](bool ok, const GameUser::ItemMap&) {
            ++items;
            itemsOk = ok;
        });
        user()->getRanking(311, [&](bool ok, engine::Json*) {
            ++board;
            boardOk = ok;
        });
        ASSERT_TRUE(waitUntil([&] { return time && params && items && board; })) << c.name;
        advance(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        advance(1);
        EXPECT_EQ(time + params + items + board, 4) << c.name;
        EXPECT_FALSE(paramsOk) << c.name;
        // A refusal with a ret is an answer the server time and items calls read as a refusal.
        EXPECT_FALSE(timeOk) << c.name;
        EXPECT_FALSE(itemsOk) << c.name;
        // A board reply is any readable document.
        EXPECT_EQ(boardOk, std::string(c.name) == "refusal with 200") << c.name;
    }
    MyHttpHelpers::resetTimeouts();
}

// How the parameters file fails to come after a registration: the operator's file is broken
// (the real server answers 500), or a server in between answers garbage or nothing at all.
struct ParamsFault {
    const char* name;
    int status;  // 0: the real server answers
    const char* body;
    bool silent;
};
void PrintTo(const ParamsFault& c, std::ostream* out) {
    *out << c.name;
}

class ParamsFaultTest : public AccountFlowTest,
                        public ::testing::WithParamInterface<ParamsFault> {};

TEST_P(ParamsFaultTest, AFailedParametersLoadAfterRegistrationShowsTheErrorPopupOnce) {
    const ParamsFault& fault = GetParam();
    std::unique_ptr<FaultyServer> faulty;
    if (fault.status == 0) {
        writeParamsText("{ this is not json");
    } else {
        // Only the parameters call fails; the registration and the items pass to the server.
        faulty = std::make_unique<FaultyServer>(fault.status, fault.body, fault.silent,
                                                Constant::WAPI::WAPI_LOAD_APP_PARAMS, baseUrl());
        GameSettings::set("wapi.baseUrl", faulty->url());
        // Short enough to wait for, long enough for the calls passed on to the real server
        // on a busy machine.
        if (fault.silent) {
            MyHttpHelpers::setTimeouts(std::chrono::milliseconds(2500),
                                       std::chrono::milliseconds(2500));
        }
    }
    int answers = 0;
    user()->regUser("broken", [&](bool ok) {
        EXPECT_TRUE(ok);
        ++answers;
    });
    ASSERT_TRUE(waitUntil([&] { return errorPopups() > 0; }));
    advance(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    advance(1);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(errorPopups(), 1);
    EXPECT_EQ(user()->life, 0);
    EXPECT_EQ(tutorialScenes, 0);
    EXPECT_FALSE(user()->userId.empty());
    if (faulty) {
        EXPECT_EQ(faulty->faults(), 1);
    } else {
        EXPECT_TRUE(
            waitUntil([&] { return requests().back().find("status=500") != std::string::npos; }));
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, ParamsFaultTest,
                         ::testing::Values(ParamsFault{"BrokenFile", 0, "", false},
                                           ParamsFault{"Garbage", 200, "<html>not json", false},
                                           ParamsFault{"TimeOut", 200, "{}", true}),
                         [](const ::testing::TestParamInfo<ParamsFault>& info) {
                             return info.param.name;
                         });

}  // namespace
