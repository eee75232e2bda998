// The way from the title screen to play, as a player goes it with the mouse, against the real
// reference server on a loopback port: a mode's button, the stage list, a row, the pre-play
// screen with the stage's board and the leaders' pictures from the server, play spending a life,
// the play screen; and the back keys from the pre-play screen to the list and to the title. A
// new player's registration ends on the tutorial's pre-play screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Classes/account/GameUser.h"
#include "Classes/account/MessageScene.h"
#include "Classes/headless/HeadlessGame.h"
#include "Classes/play/PlayScene.h"
#include "Classes/play/PrePlayScene.h"
#include "Classes/play/SelectStageScene.h"
#include "Classes/puzzle/GameLogic.h"
#include "Classes/shell/AppliTopScene.h"
#include "Classes/shell/GameSettings.h"
#include "Classes/shell/MyBaseScene.h"
#include "Classes/shell/MyHelpersScene.h"
#include "Classes/shell/MyUserDefault.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/io/FileUtils.h"
#include "engine/io/HttpClient.h"
#include "engine/io/Json.h"
#include "engine/media/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ClippingNode.h"
#include "engine/ui/Label.h"
#include "tests/flows/FlowHelpers.h"
#include "tests/flows/RegisterFlow.h"
#include "tests/flows/ServerPlayers.h"
#include "tests/server/ServerProcess.h"

namespace fs = std::filesystem;

namespace {

class StageFlowTest : public ::testing::TestWithParam<float> {
  protected:
    void SetUp() override {
        mWork = makeTempDir("dp-stage-flow");
        ASSERT_FALSE(mWork.empty());
        fs::create_directories(mWork + "/pictures");
        std::string error;
        ASSERT_TRUE(mServer.start(
            DP_SERVER_BINARY, mWork + "/run",
            {"--content", DP_SERVER_CONTENT, "--pictures", mWork + "/pictures", "--no-verify"},
            error))
            << error;
        HeadlessGame::Config config = HeadlessGame::playConfig(GetParam(), "stage_flow");
        config.language = "en";
        mGame = std::make_unique<HeadlessGame>(config);
        GameUser::destroyInstance();
        GameSettings::set("wapi.baseUrl", mServer.baseUrl());
        GameSettings::set("ranking.baseUrl", mServer.baseUrl());
        AppliTopScene::resetHooks();
        // The daily present has its own flows; here it would only put a popup in the way.
        AppliTopScene::hooks().dailyPresent = [](AppliTopScene*, bool) {};
        // As the application wires it.
        GameUser::setTutorialSceneFactory(PrePlayScene::createTutorialScene);
    }
    void TearDown() override {
        waitUntil([] { return engine::HttpClient::getInstance().pendingCount() == 0; }, 5);
        engine::HttpClient::destroyInstance();
        GameUser::setTutorialSceneFactory(nullptr);
        AppliTopScene::resetHooks();
        MyHelpers::cancelPopupLayer();
        engine::Director::getInstance()->reset();
        GameUser::destroyInstance();
        GameSettings::clear();
        mGame.reset();
        mServer.stop();
        fs::remove_all(mWork);
    }

    static engine::Director* director() { return engine::Director::getInstance(); }
    static void advance(double seconds) { engine::HeadlessEngine::advance(seconds); }
    // Frames of virtual time until `done`; false after `realSeconds` of waiting for the server.
    static bool waitUntil(const std::function<bool()>& done, double realSeconds = 10) {
        return flowtest::waitReal(done, realSeconds);
    }
    static engine::Node* screen() {
        engine::Scene* scene = director()->getRunningScene();
        return scene && !scene->getChildren().empty() ? scene->getChildren().back() : nullptr;
    }
    template <class T>
    static T* screenAs() {
        return dynamic_cast<T*>(screen());
    }
    static void click(engine::Node* node) { flowtest::tapMiddle(node); }
    static void pressBack() {
        director()->getEventDispatcher()->keyReleased(engine::EventKeyboard::KeyCode::KEY_BACK);
    }

    // A player made on the server directly, with a score on `board` and, when `picture`, a
    // picture of their own.
    std::string otherPlayer(const std::string& name, int board, int score, bool picture) {
        const std::string id = flowtest::registerOnServer(mServer, name);
        if (id.empty()) return "";
        flowtest::postScore(mServer, id, board, score);
        if (picture) {
            fs::copy_file(HeadlessGame::findResourceRoot() + "/resources-iphone/nopicture.png",
                          fs::path(mWork) / "pictures" / (id + ".png"));
        }
        return id;
    }
    // This game's player, registered through the game as a first start does.
    void registerPlayer(const std::string& nickname) {
        flowtest::registerThroughTheGame(nickname);
        if (HasFatalFailure()) return;
        advance(0.3);
    }
    // The title screen as a returning player sees it (after the registration's own screen).
    AppliTopScene* openTitle() {
        engine::Scene* scene = AppliTopScene::createScene();
        if (!scene) return nullptr;
        if (director()->getRunningScene()) {
            MyHelpers::replaceScene(scene);
        } else {
            director()->runWithScene(scene);
        }
        advance(0.2);
        return screenAs<AppliTopScene>();
    }

    std::unique_ptr<HeadlessGame> mGame;
    ServerProcess mServer;
    std::string mWork;
};

TEST_P(StageFlowTest, FromTheTitleThroughTheListAndThePrePlayScreenIntoPlay) {
    otherPlayer("Mike", 311, 48210, true);
    otherPlayer("Sora", 311, 35120, false);
    otherPlayer("Kotori", 312, 99999, true);  // another stage's board
    registerPlayer("Tama");
    GameUser* user = GameUser::getInstance();
    // A board shows its leaders only to a player who is on it.
    bool posted = false;
    user->registRanking(311, 18250, [&](bool ok, engine::Json*) { posted = ok; });
    ASSERT_TRUE(waitUntil([&] { return posted; }));
    const int lives = user->life;
    ASSERT_GE(lives, 1);

    AppliTopScene* top = openTitle();
    ASSERT_NE(top, nullptr);
    advance(2.1);  // the buttons rest between bounces
    click(top->getStageButton(1));
    advance(0.7);  // the button flies off, the list fades in
    SelectStageScene* list = screenAs<SelectStageScene>();
    ASSERT_NE(list, nullptr) << "the time attack list";
    ASSERT_EQ(list->getRowButtons().size(), 5u);
    EXPECT_TRUE(list->getRowButtons().at(0)->isEnabled());
    EXPECT_FALSE(list->getRowButtons().at(1)->isEnabled()) << "a fresh player: one open stage";

    advance(0.6);
    click(list->getRowButtons().at(0));
    advance(0.4);
    PrePlayScene* preplay = screenAs<PrePlayScene>();
    ASSERT_NE(preplay, nullptr);
    EXPECT_EQ(preplay, PrePlayScene::getCurrent());
    ASSERT_TRUE(waitUntil([&] { return preplay->getMember("ranking")->isVisible(); }))
        << "the board of stage 1 comes from the server";
    ASSERT_TRUE(preplay->getMember("rankingMyScore")->isVisible());
    auto* rank = dynamic_cast<engine::Label*>(preplay->getMember("rankingMyScoreRankLabel"));
    ASSERT_NE(rank, nullptr);
    EXPECT_EQ(rank->getString(), "3") << "behind Mike and Sora";
    engine::Node* first = preplay->getMember("rankingFirst");
    ASSERT_TRUE(first->isVisible());
    auto* nickname = dynamic_cast<engine::Label*>(first->getChildByTag(PrePlayScene::TAG_NICKNAME));
    ASSERT_NE(nickname, nullptr);
    EXPECT_EQ(nickname->getString(), "Mike");
    EXPECT_TRUE(preplay->getMember("rankingSecond")->isVisible());
    EXPECT_TRUE(preplay->getMember("rankingThird")->isVisible()) << "that is me";
    // Mike's own picture comes down from the server and takes the place of the default one.
    const std::string saved =
        engine::FileUtils::getInstance()->getWritablePath() + "rankingFirst.png";
    ASSERT_TRUE(waitUntil([&] {
        return engine::TextureCache::getInstance()->getTextureForKey(saved) != nullptr;
    })) << "the picture was not downloaded";
    engine::ClippingNode* clip = nullptr;  // the mask took the picture's place
    for (engine::Node* child : first->getChildren()) {
        if (auto* found = dynamic_cast<engine::ClippingNode*>(child)) clip = found;
    }
    ASSERT_NE(clip, nullptr);
    auto* picture = dynamic_cast<engine::Sprite*>(clip->getChildByTag(PrePlayScene::TAG_PICTURE));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getTexture(), engine::TextureCache::getInstance()->getTextureForKey(saved));

    // Play: the heart flies, one life is spent, the recovery runs on the server's clock.
    advance(0.6);
    click(preplay->getMember("playButton"));
    EXPECT_EQ(user->life, lives) << "spent once the heart has flown";
    advance(0.8);
    EXPECT_EQ(user->life, lives - 1);
    EXPECT_EQ(MyUserDefault::getInstance()->getIntegerForKey(GameUser::KEY_LIFE), lives - 1);
    if (lives == user->recoverMaxLife) {
        EXPECT_GT(user->lifeRecoveryStartTime, 0) << "the recovery starts on the server clock";
    }
    advance(0.6);
    ASSERT_NE(PlayScene::getCurrentScene(), nullptr);
    EXPECT_EQ(PlayScene::gameIndex, 0);
    EXPECT_EQ(PlayScene::stageIndex, 0);
    EXPECT_EQ(MyUserDefault::getInstance()->getIntegerForKey("PebbleRun.LastDStageNo.0"), 1);
    for (const std::string& e : mGame->errors()) ADD_FAILURE() << e;
}

TEST_P(StageFlowTest, APictureArrivingAfterTheScreenWasLeftIsDroppedAndTouchesNothing) {
    otherPlayer("Mike", 311, 48210, true);
    registerPlayer("Tama");
    bool posted = false;
    GameUser::getInstance()->registRanking(311, 100, [&](bool ok, engine::Json*) { posted = ok; });
    ASSERT_TRUE(waitUntil([&] { return posted; }));
    PrePlayScene* preplay = PrePlayScene::createScene();
    ASSERT_NE(preplay, nullptr);
    engine::RefPtr<PrePlayScene> keep(preplay);
    preplay->onLoad(DropPiece::GameLogic::getStageInfo(0, 0, -1));
    MyHelpers::replaceScene(preplay->getScene());
    // The board arrives and the picture download goes out in the same frame; before its answer
    // can be delivered the player is on another pre-play screen (the tutorial's: no board).
    ASSERT_TRUE(waitUntil([&] { return preplay->getMember("ranking")->isVisible(); }));
    engine::Scene* next = PrePlayScene::createTutorialScene();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(PrePlayScene::getCurrent(), preplay);
    MyHelpers::replaceScene(next);
    engine::Node* first = preplay->getMember("rankingFirst");
    engine::ClippingNode* clip = nullptr;
    for (engine::Node* child : first->getChildren()) {
        if (auto* found = dynamic_cast<engine::ClippingNode*>(child)) clip = found;
    }
    ASSERT_NE(clip, nullptr);
    engine::RefPtr<engine::Sprite> picture(
        dynamic_cast<engine::Sprite*>(clip->getChildByTag(PrePlayScene::TAG_PICTURE)));
    ASSERT_TRUE(picture);
    engine::Texture2D* before = picture->getTexture();
    ASSERT_TRUE(waitUntil([] { return engine::HttpClient::getInstance().pendingCount() == 0; }));
    advance(0.1);
    const std::string saved =
        engine::FileUtils::getInstance()->getWritablePath() + "rankingFirst.png";
    EXPECT_EQ(engine::TextureCache::getInstance()->getTextureForKey(saved), nullptr)
        << "the downloaded picture is not kept";
    EXPECT_EQ(picture->getTexture(), before) << "the left screen's picture is not touched";
}

TEST_P(StageFlowTest, BackFromThePrePlayScreenToTheListAndFromTheListToTheTitle) {
    registerPlayer("Tama");
    MyUserDefault::getInstance()->setIntegerForKey("dropPiece.maxStageIndex.1", 2);
    AppliTopScene* top = openTitle();
    ASSERT_NE(top, nullptr);
    advance(2.1);
    click(top->getStageButton(2));
    advance(0.8);
    SelectStageScene* list = screenAs<SelectStageScene>();
    ASSERT_NE(list, nullptr) << "the endless list";
    advance(0.6);
    click(list->getRowButtons().at(2));
    advance(0.4);
    ASSERT_NE(screenAs<PrePlayScene>(), nullptr);
    EXPECT_EQ(screenAs<PrePlayScene>()->getStage().stageIndex, 2);
    pressBack();
    advance(0.3);
    list = screenAs<SelectStageScene>();
    ASSERT_NE(list, nullptr) << "back to the same mode's list";
    EXPECT_EQ(list->getStages().front().gameIndex, 1);
    EXPECT_EQ(PrePlayScene::getCurrent(), nullptr);
    // The row of the stage just shown pops back to its size.
    engine::ControlButton* row = list->getRowButtons().at(2);
    EXPECT_GT(row->getScale(), list->getRowScale());
    advance(0.6);
    EXPECT_FLOAT_EQ(row->getScale(), list->getRowScale());
    pressBack();
    advance(0.2);
    EXPECT_NE(screenAs<AppliTopScene>(), nullptr) << "the title screen";
}

TEST_P(StageFlowTest, ANewPlayersRegistrationEndsOnTheTutorialsPrePlayScreen) {
    registerPlayer("Kotori");
    advance(0.1);
    PrePlayScene* preplay = screenAs<PrePlayScene>();
    ASSERT_NE(preplay, nullptr);
    EXPECT_EQ(preplay->getStage().gameIndex, -1);
    EXPECT_FALSE(preplay->getMember("title")->isVisible());
    // Play opens the tutorial for free.
    const int lives = GameUser::getInstance()->life;
    advance(0.6);
    click(preplay->getMember("playButton"));
    advance(0.7);
    ASSERT_NE(PlayScene::getCurrentScene(), nullptr);
    EXPECT_EQ(PlayScene::gameIndex, -1);
    EXPECT_EQ(GameUser::getInstance()->life, lives);
}

INSTANTIATE_TEST_SUITE_P(Designs, StageFlowTest, ::testing::Values(568.0f, 480.0f),
                         [](const auto& info) { return info.param > 500 ? "tall" : "short"; });

}  // namespace
