// Owned items against the real reference server, in virtual time: loaded at registration, put
// into the shooter from the play screen's item bar and saved, given back, a failed save that
// loses nothing, and the daily present once per server day.
#include <memory>
#include <ostream>

#include "Classes/account/DailyBonusScene.h"
#include "Classes/account/GameUser.h"
#include "Classes/play/GotPresentScene.h"
#include "Classes/play/PlayScene.h"
#include "Classes/puzzle/GameLogic.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/GameSettings.h"
#include "Classes/shell/LoadingScene.h"
#include "Classes/shell/MyUserDefault.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/io/HttpClient.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Label.h"
#include "tests/flows/account/AccountFlowFixture.h"
#include "tests/flows/account/FaultyServer.h"

using accountflow::AccountFlowTest;
using accountflow::FaultyServer;

namespace {

class ItemFlowTest : public AccountFlowTest {
  protected:
    // Completes `request` (a call that takes a bool callback) and gives its outcome.
    bool answer(const std::function<void(GameUser::Callback)>& request) {
        int answers = 0;
        bool result = false;
        request([&](bool ok) {
            ++answers;
            result = ok;
        });
        EXPECT_TRUE(waitUntil([&] { return answers > 0; }));
        EXPECT_EQ(answers, 1);
        return result;
    }
    bool give(std::vector<GameUser::GameItem> items) {
        return answer([&](GameUser::Callback done) { user()->addOwnItems(items, done); });
    }
    // What the server holds now, read by the game's own load.
    GameUser::ItemMap serverItems() {
        GameUser::ItemMap loaded;
        bool done = false;
        user()->getOwnItems([&](bool ok, const GameUser::ItemMap& items) {
            EXPECT_TRUE(ok);
            loaded = items;
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return loaded;
    }
    // The play screen of a time-attack stage, playing.
    DropPiece::GameLogic* openPlay() {
        PlayScene::gameId = 8;
        PlayScene::gameIndex = 0;
        PlayScene::stageIndex = 0;
        engine::Scene* scene = PlayScene::createScene();
        EXPECT_NE(scene, nullptr);
        if (!scene) return nullptr;
        engine::Director::getInstance()->replaceScene(scene);
        auto logic = [] {
            PlayScene* play = PlayScene::getCurrentScene();
            return play ? dynamic_cast<DropPiece::GameLogic*>(play->getGameLogic()) : nullptr;
        };
        EXPECT_TRUE(waitUntil([&] { return logic() && logic()->isPlaying; }));
        return logic();
    }
    static void tapNode(engine::Node* node) {
        ASSERT_NE(node, nullptr);
        const engine::Vec2 at = node->getParent()->convertToWorldSpace(node->getPosition());
        engine::Director::getInstance()->getEventDispatcher()->tap(at);
    }
    std::string storedDay() {
        return MyUserDefault::getInstance()->getStringForKey(GameUser::KEY_DAILY_PRESENT_DAY);
    }
    void waitIdle() {
        waitUntil([] { return engine::HttpClient::getInstance().pendingCount() == 0; });
        advance(0.1f);
    }
};

TEST_F(ItemFlowTest, ItemsAreLoadedAtRegistrationAndEveryChangeIsSaved) {
    registerPlayer("itemer");
    EXPECT_FALSE(user()->itemsNotLoaded);
    EXPECT_TRUE(user()->ownItems.empty());
    ASSERT_TRUE(give({{8, -5, 0, 2}, {8, -7, 0, 1}}));
    EXPECT_EQ(user()->itemsToString(), "8_-7_0_1,8_-5_0_2,");

    // A new start of the game: the stored account's registration reloads the items.
    GameUser::destroyInstance();
    EXPECT_TRUE(user()->itemsNotLoaded);
    EXPECT_TRUE(answer([&](GameUser::Callback done) { user()->regUser("itemer", done); }));
    EXPECT_EQ(user()->ownItems[-5].count, 2);
    EXPECT_EQ(user()->ownItems[-7].count, 1);

    // Several saves sent at once: the server ends with the newest map.
    int answers = 0;
    for (int i = 0; i < 4; ++i) {
        user()->addOwnItems({{8, -3, 0, 1}}, [&](bool ok) {
            EXPECT_TRUE(ok);
            ++answers;
        });
    }
    ASSERT_TRUE(waitUntil([&] { return answers == 4; }));
    EXPECT_EQ(serverItems()[-3].count, 4);
}

TEST_F(ItemFlowTest, AnItemTappedInPlayBecomesTheShootersPieceAndIsSavedThenGivenBack) {
    registerPlayer("shooter");
    ASSERT_TRUE(give({{8, -5, 0, 12}, {8, -6, 0, 3}}));  // -6 is not offered in this stage
    DropPiece::GameLogic* logic = openPlay();
    ASSERT_NE(logic, nullptr);
    ASSERT_EQ(logic->getOwnItems().size(), 1u);
    ASSERT_EQ(logic->getOwnItemButtons().size(), 1u);
    EXPECT_EQ(logic->getOwnItemLabels().at(0)->getString(), "9");  // 12 owned, at most 9 shown
    const int before = logic->getShootPiece()->type;

    tapNode(logic->getOwnItemButtons().at(0));
    EXPECT_TRUE(LoadingScene::findInstance(engine::Director::getInstance()->getRunningScene()));
    ASSERT_TRUE(waitUntil([&] { return !logic->isItemRequestRunning(); }));
    advance(0.5f);
    EXPECT_EQ(logic->getShootPiece()->type, -5);
    EXPECT_EQ(logic->getSelectedItem(), 0);
    EXPECT_EQ(logic->getPreviousShootType(), before);
    EXPECT_EQ(logic->getOwnItemLabels().at(0)->getString(), "9");
    EXPECT_EQ(user()->ownItems[-5].count, 11);
    EXPECT_EQ(errorPopups(), 0);

    // A second tap gives it back.
    tapNode(logic->getOwnItemButtons().at(0));
    ASSERT_TRUE(waitUntil([&] { return !logic->isItemRequestRunning(); }));
    EXPECT_EQ(logic->getShootPiece()->type, before);
    EXPECT_EQ(logic->getSelectedItem(), -1);
    EXPECT_EQ(logic->getOwnItemLabels().at(0)->getString(), "12");
    EXPECT_EQ(user()->ownItems[-5].count, 12);

    // Used for real: the shot spends it and the server keeps the count.
    tapNode(logic->getOwnItemButtons().at(0));
    ASSERT_TRUE(waitUntil([&] { return !logic->isItemRequestRunning(); }));
    ASSERT_EQ(logic->getShootPiece()->type, -5);
    waitIdle();
    EXPECT_EQ(serverItems()[-5].count, 11);
}

// How an item's save fails: the server is gone, or it answers the save with 500.
struct SaveFault {
    const char* name;
    bool stopped;
};
void PrintTo(const SaveFault& c, std::ostream* out) {
    *out << c.name;
}

class ItemSaveFaultTest : public ItemFlowTest, public ::testing::WithParamInterface<SaveFault> {};

TEST_P(ItemSaveFaultTest, AFailedSaveLosesNoItemAndShowsTheErrorPopup) {
    registerPlayer("unlucky");
    ASSERT_TRUE(give({{8, -5, 0, 2}}));
    DropPiece::GameLogic* logic = openPlay();
    ASSERT_NE(logic, nullptr);
    ASSERT_EQ(logic->getOwnItemButtons().size(), 1u);
    const int before = logic->getShootPiece()->type;
    std::unique_ptr<FaultyServer> faulty;
    if (GetParam().stopped) {
        stopServer();
    } else {
        faulty = std::make_unique<FaultyServer>(500, R"({"ret":20,"error":"server fault"})", false,
                                                Constant::WAPI::WAPI_STORE_USER, baseUrl());
        GameSettings::set("wapi.baseUrl", faulty->url());
    }

    tapNode(logic->getOwnItemButtons().at(0));
    ASSERT_TRUE(waitUntil([&] { return !logic->isItemRequestRunning(); }, 30));
    advance(0.5f);
    EXPECT_EQ(logic->getShootPiece()->type, before);
    EXPECT_EQ(logic->getSelectedItem(), -1);
    EXPECT_EQ(logic->getOwnItemLabels().at(0)->getString(), "2");
    EXPECT_EQ(user()->ownItems[-5].count, 2);  // the local count is as it was
    EXPECT_EQ(errorPopups(), 1);
    EXPECT_FALSE(LoadingScene::findInstance(engine::Director::getInstance()->getRunningScene()) &&
                 LoadingScene::findInstance(engine::Director::getInstance()->getRunningScene())
                     ->isVisible());
    if (!faulty) return;

    // The server is back: the next use spends one of the two, and the server agrees.
    EXPECT_EQ(faulty->faults(), 1);
    GameSettings::set("wapi.baseUrl", baseUrl());
    EXPECT_TRUE(answer([&](GameUser::Callback done) { user()->useOwnItem({8, -5, 0, 1}, done); }));
    EXPECT_EQ(user()->ownItems[-5].count, 1);
    EXPECT_EQ(serverItems()[-5].count, 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, ItemSaveFaultTest,
                         ::testing::Values(SaveFault{"ServerStopped", true},
                                           SaveFault{"ServerFault500", false}),
                         [](const ::testing::TestParamInfo<SaveFault>& info) {
                             return info.param.name;
                         });

// A load the server calls a success (ret 0) that carries no item data object.
struct ItemsWithoutData {
    const char* name;
    const char* body;
};
void PrintTo(const ItemsWithoutData& c, std::ostream* out) {
    *out << c.name;
}

class ItemsWithoutDataTest : public ItemFlowTest,
                             public ::testing::WithParamInterface<ItemsWithoutData> {};

TEST_P(ItemsWithoutDataTest, FailsAndLeavesTheItemsNotLoadedAndUnsaveable) {
    registerPlayer("nodata");
    ASSERT_TRUE(give({{8, -5, 0, 2}}));
    FaultyServer faulty(200, GetParam().body, false, Constant::WAPI::WAPI_LOAD_USER, baseUrl());
    GameSettings::set("wapi.baseUrl", faulty.url());
    const size_t errorsBefore = errors().size();

    int answers = 0;
    bool result = true;
    user()->getOwnItems([&](bool ok, const GameUser::ItemMap&) {
        ++answers;
        result = ok;
    });
    ASSERT_TRUE(waitUntil([&] { return answers > 0; }));
    advance(0.5f);
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(result);
    EXPECT_EQ(faulty.faults(), 1);
    EXPECT_TRUE(user()->itemsNotLoaded);
    ASSERT_EQ(user()->ownItems.count(-5), 1u);
    EXPECT_EQ(user()->ownItems.at(-5).count, 2);  // the map as it was
    bool named = false;
    for (size_t k = errorsBefore; k < errors().size(); ++k) {
        named |= errors()[k].find("gameUserDatas") != std::string::npos;
    }
    EXPECT_TRUE(named) << "the fault is logged with what is missing";
    // Not loaded: nothing may be written over the items the server holds.
    EXPECT_FALSE(answer([&](GameUser::Callback done) { user()->saveOwnItem(done); }));
    EXPECT_EQ(faulty.faults(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ItemsWithoutDataTest,
    ::testing::Values(
        ItemsWithoutData{"NoList", R"({"ret":0})"},
        ItemsWithoutData{"EmptyList", R"({"ret":0,"list":[]})"},
        ItemsWithoutData{"NoDataObject", R"({"ret":0,"list":[{}]})"},
        ItemsWithoutData{"NullData", R"({"ret":0,"list":[{"gameUserDatas":null}]})"},
        ItemsWithoutData{
            "ListIsAnObject",
            R"({"ret":0,"list":{"first":{"gameUserDatas":{"gameData":"8_-5_0_9,"}}}})"},
        ItemsWithoutData{"TextData", R"({"ret":0,"list":[{"gameUserDatas":"8_-5_0_9,"}]})"}),
    [](const ::testing::TestParamInfo<ItemsWithoutData>& info) { return info.param.name; });

TEST_F(ItemFlowTest, TheDailyPresentComesOncePerServerDay) {
    auto doc = params();
    doc["dailyPresentRandom"] = {-1, -1, -4};  // lives are full, so always the item -4
    writeParams(doc);
    registerPlayer("daily");
    showScreen();
    user()->life = user()->maxLife;
    GotPresentScene::install();

    user()->tryDailyPresentItem(nullptr, true);
    ASSERT_TRUE(waitForBonus());
    EXPECT_EQ(storedDay(), "");  // not dealt with until granted
    const std::string today = user()->serverDate;
    // Two quick taps draw once.
    DailyBonusScene* bonus = shownPopup<DailyBonusScene>();
    advance(0.2f);
    bonus->click("onClickOK");
    bonus->click("onClickOK");
    ASSERT_TRUE(waitUntil([&] { return shownPopup<GotPresentScene>() != nullptr; }));
    EXPECT_EQ(user()->ownItems[-4].count, 1);
    EXPECT_EQ(storedDay(), today);
    shownPopup<GotPresentScene>()->click("onClickOK");
    advance(0.5f);

    // A second check the same day, hours later: nothing more.
    clock.advance(5 * 3600);
    user()->tryDailyPresentItem(nullptr, true);
    waitIdle();
    EXPECT_EQ(shownPopup<DailyBonusScene>(), nullptr);
    EXPECT_EQ(serverItems()[-4].count, 1);

    // The next server day (the stored day is yesterday's): another present.
    MyUserDefault::getInstance()->setStringForKey(GameUser::KEY_DAILY_PRESENT_DAY, "2000-01-01");
    clock.advance(5 * 3600);
    user()->tryDailyPresentItem(nullptr, true);
    ASSERT_TRUE(waitForBonus());
    advance(0.6f);
    shownPopup<DailyBonusScene>()->click("onClickOK");
    ASSERT_TRUE(waitUntil([&] { return shownPopup<GotPresentScene>() != nullptr; }));
    EXPECT_EQ(serverItems()[-4].count, 2);
}

TEST_F(ItemFlowTest, AFailedGrantLeavesTodaysPresentDueAndClosingDeclinesIt) {
    auto doc = params();
    doc["dailyPresentRandom"] = {-4};
    writeParams(doc);
    registerPlayer("declined");
    showScreen();
    user()->tryDailyPresentItem(nullptr, false);
    ASSERT_TRUE(waitForBonus());
    const std::string today = user()->serverDate;
    // Closed: nothing given, and the day counts as dealt with.
    advance(0.2f);
    shownPopup<DailyBonusScene>()->click("onClickClose");
    advance(0.5f);
    EXPECT_EQ(storedDay(), today);
    EXPECT_TRUE(user()->ownItems.empty());

    // Offered again (another day); this time the grant's save fails.
    MyUserDefault::getInstance()->setStringForKey(GameUser::KEY_DAILY_PRESENT_DAY, "2000-01-01");
    clock.advance(5 * 3600);
    user()->tryDailyPresentItem(nullptr, false);
    ASSERT_TRUE(waitForBonus());
    stopServer();
    advance(0.6f);
    shownPopup<DailyBonusScene>()->click("onClickOK");
    ASSERT_TRUE(waitUntil([&] { return errorPopups() > 0; }, 30));
    EXPECT_EQ(storedDay(), "2000-01-01");   // still due
    EXPECT_TRUE(user()->ownItems.empty());  // nothing half-given
    EXPECT_TRUE(user()->presentOfferedDay.empty());
}

}  // namespace
