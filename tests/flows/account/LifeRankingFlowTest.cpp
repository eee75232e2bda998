// Lives and leader boards against the real reference server, in virtual time: a life spent and
// recovered with the panel counting down, the notifications planned for the background, a score
// registered and read back with its rank, and a user id with "/" and "%" in the board's path.
#include "Classes/account/MyHttpHelpers.h"
#include "Classes/play/GameHelpers.h"
#include "Classes/shell/DeviceLanguage.h"
#include "Classes/shell/GameApplication.h"
#include "Classes/shell/LocalizedString.h"
#include "Classes/shell/MyHelpers.h"
#include "engine/core/Director.h"
#include "engine/io/Json.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutReader.h"
#include "host/desktop/DesktopHostServices.h"
#include "tests/flows/account/AccountFlowFixture.h"

using accountflow::AccountFlowTest;

namespace {

// The life panel as the screens load it, on the running scene.
engine::Node* showPanel() {
    engine::Node* root = MyHelpers::createNodeWithLayout("LifePanel", nullptr);
    EXPECT_NE(root, nullptr);
    if (root == nullptr) return nullptr;
    engine::Director::getInstance()->getRunningScene()->addChild(root);
    for (engine::Node* child : root->getChildren()) {
        if (child->getName() == "lifePanel") return child;
    }
    ADD_FAILURE() << "LifePanel has no lifePanel node";
    return nullptr;
}

engine::Label* countdown(engine::Node* panel) {
    return dynamic_cast<engine::Label*>(panel->getChildren().back());
}

// The panel redraws once a second (each wait starts at the frame the last one ended), so its
// text is the countdown of now or of up to a second before.
::testing::AssertionResult showsAbout(engine::Node* panel, int seconds) {
    const std::string text = countdown(panel)->getString();
    for (int d : {seconds, seconds + 1}) {
        if (text == MyHelpers::formatString("%02d:%02d", d / 60, d % 60)) {
            return ::testing::AssertionSuccess();
        }
    }
    return ::testing::AssertionFailure()
           << "the panel shows \"" << text << "\", not " << seconds << " s";
}

TEST_F(AccountFlowTest, ALifeSpentComesBackAfterOnePeriodWhileThePanelCountsDown) {
    auto doc = params();
    doc["life"]["recoverySec"] = 120;
    writeParams(doc);
    registerPlayer("spender");
    ASSERT_EQ(user()->life, 5);
    engine::Node* panel = showPanel();
    ASSERT_NE(panel, nullptr);
    user()->updateLifePanel(panel);
    EXPECT_FALSE(countdown(panel)->isVisible());

    // The pre-play screen spends one: the period starts at the server's time.
    bool spent = false;
    user()->addLife([&](bool ok) { spent = ok; }, -1);
    ASSERT_TRUE(spent);
    EXPECT_EQ(user()->life, 4);
    user()->updateLifePanel(panel);
    EXPECT_EQ(countdown(panel)->getString(), "02:00");
    advance(45.5f);
    EXPECT_TRUE(showsAbout(panel, 75));
    advance(60);
    EXPECT_TRUE(showsAbout(panel, 15));
    EXPECT_EQ(user()->life, 4);
    advance(17.5f);
    EXPECT_EQ(user()->life, 5);
    EXPECT_FALSE(countdown(panel)->isVisible());
    EXPECT_EQ(user()->getRecoveryLifeSec(), 0);

    // Lives spent down to 2; the server clock refresh books nothing early.
    user()->addLife(nullptr, -1);
    user()->addLife(nullptr, -1);
    user()->addLife(nullptr, -1);
    EXPECT_EQ(user()->life, 2);
    bool refreshed = false;
    user()->updateServerTime([&](bool ok) { refreshed = ok; });
    ASSERT_TRUE(waitUntil([&] { return refreshed; }));
    EXPECT_EQ(user()->life, 2);
}

TEST_F(AccountFlowTest, GoingToTheBackgroundPlansTheNotificationsWithTheOperatorsTexts) {
    registerPlayer("idle");
    user()->addLife(nullptr, -1);
    user()->addLife(nullptr, -1);
    ASSERT_EQ(user()->life, 3);
    advance(100.5f);
    // The host tells the application it went to the background.
    GameApplication app;
    app.applicationDidEnterBackground();
    auto planned = DesktopHostServices::plannedNotifications();
    ASSERT_EQ(planned.size(), 4u);
    const float hours[] = {24, 72, 168};
    const char* texts[] = {"Your lives are full! Come and drop some pieces.",
                           "The cat misses you. Today's present is waiting!",
                           "A new high score is waiting for you!"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(planned[k].id, k + 1);
        EXPECT_FLOAT_EQ(planned[k].seconds, hours[k] * 3600);
        EXPECT_DOUBLE_EQ(planned[k].dueAt, clock.now() + hours[k] * 3600);
        EXPECT_EQ(planned[k].text, texts[k]);
    }
    // Two lives to come at 900 s each, 100 s of the first period gone.
    EXPECT_EQ(planned[3].id, 10);
    EXPECT_FLOAT_EQ(planned[3].seconds, 1700);
    EXPECT_DOUBLE_EQ(planned[3].dueAt, clock.now() + 1700);
    EXPECT_EQ(planned[3].text, "Your Staminya is full again, meow! Come back and play!");

    // Back on a Japanese device, and away again ten minutes later: planned anew, in Japanese.
    DeviceLanguage::force("ja");
    LocalizedStrings::reset();
    app.applicationWillEnterForeground();
    settle();
    clock.advance(600);
    app.applicationDidEnterBackground();
    planned = DesktopHostServices::plannedNotifications();
    ASSERT_EQ(planned.size(), 4u);
    EXPECT_EQ(planned[0].id, 1);
    EXPECT_EQ(planned[0].text, "スタミニャが満タンだニャ！遊びに来てニャ～");
    EXPECT_DOUBLE_EQ(planned[0].dueAt, clock.now() + 24 * 3600);
    EXPECT_EQ(planned[3].id, 10);
    EXPECT_EQ(planned[3].text, "スタミニャが回復したニャー！まってるニャ～");
}

TEST_F(AccountFlowTest, AScoreIsRegisteredAndTheBoardReadsBackItsRank) {
    // Two players ahead on board 312.
    for (auto [name, score] : {std::pair{"leader", "900"}, std::pair{"second", "700"}}) {
        const std::string id = registerOnServer(name);
        bool done = false;
        MyHelpers::postRequest(
            baseUrl() + "/ranking/en/" + id + "/312/5/leader_board_f/", {},
            {{"reg", "1"}, {"access_key", "a3c5d1e0b9f27d6c"}, {"score", score}},
            MyHttpHelpers::JsonCallback([&](int, engine::Json*) { done = true; }));
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }
    registerPlayer("me");
    std::pair<int, int> mine{0, 0};
    bool registered = false;
    user()->registRanking(312, 800, [&](bool ok, engine::Json* root) {
        EXPECT_TRUE(ok);
        mine = GameHelpers::parseRegistRankingMyRank(root);
        registered = true;
    });
    ASSERT_TRUE(waitUntil([&] { return registered; }));
    EXPECT_EQ(mine, std::make_pair(2, 800));
    EXPECT_TRUE(waitUntil([&] {
        return requests().back().find("fields=reg,access_key,score status=200 ret=0") !=
               std::string::npos;
    }));

    bool read = false;
    user()->getRanking(312, [&](bool ok, engine::Json* root) {
        ASSERT_TRUE(ok);
        read = true;
        const engine::Json* best = root->getItem("myBest");
        ASSERT_NE(best, nullptr);
        EXPECT_EQ(MyHelpers::Json_getInt(best->getItem("ranks"), "ranking", -1), 2);
        EXPECT_EQ(best->getItem("ranks")->getString("user_nickname"), "me");
        const engine::Json* leaders = root->getItem("rankings");
        ASSERT_NE(leaders, nullptr);
        ASSERT_EQ(leaders->size(), 3u);
        EXPECT_EQ(leaders->at(0)->getItem("ranks")->getString("user_nickname"), "leader");
        EXPECT_EQ(leaders->at(1)->getItem("ranks")->getString("score"), "800");
    });
    ASSERT_TRUE(waitUntil([&] { return read; }));
    const std::string path =
        "/ranking/en/" + user()->userId + "/312/5/leader_board_f/ fields=dummy";
    EXPECT_TRUE(waitUntil([&] { return requests().back().find(path) != std::string::npos; }));
}

TEST_F(AccountFlowTest, AUserIdWithSlashAndPercentReachesTheServerWhole) {
    // The id is the server's to choose; whatever it holds, the path carries it as one segment.
    user()->userId = "a/b%c d";
    bool read = false;
    user()->getRanking(311, [&](bool ok, engine::Json* root) {
        read = true;
        ASSERT_TRUE(ok);
        // Not a player of this server: it names the id it was asked for.
        EXPECT_EQ(root->getInt("ret", -1), 14);
        EXPECT_EQ(root->getString("userId"), "a/b%c d");
    });
    ASSERT_TRUE(waitUntil([&] { return read; }));
}

}  // namespace
