// The whole way through the game as a returning player goes it with the mouse and the back key,
// in virtual time, with the application launched as a host launches it and the real reference
// server on a loopback port: splash, title, the first mode's list, stage 1, its pre-play screen
// (a life spent on the server's clock), a game played to its end with scripted shots, the result
// (the score verified and on the board, the rank read back, stars, the next stage opened), the
// next stage, pause, a new try and the way back to the list through the lost-life question, and
// home. And the tutorial, started from the help page's link and by a new player's first start,
// which ends on the title screen.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Classes/account/AccountPopupLayer.h"
#include "Classes/account/GameUser.h"
#include "Classes/account/LostLifeScene.h"
#include "Classes/account/MessageScene.h"
#include "Classes/account/NicknameScene.h"
#include "Classes/headless/HeadlessGame.h"
#include "Classes/play/GameRecords.h"
#include "Classes/play/PauseScene.h"
#include "Classes/play/PlayResultScene.h"
#include "Classes/play/PlayScene.h"
#include "Classes/play/PrePlayScene.h"
#include "Classes/play/SelectStageScene.h"
#include "Classes/puzzle/GameLogic.h"
#include "Classes/puzzle/rules/StageCatalog.h"
#include "Classes/shell/AppliTopScene.h"
#include "Classes/shell/GameApplication.h"
#include "Classes/shell/GameSettings.h"
#include "Classes/shell/HelpScene.h"
#include "Classes/shell/MyBaseScene.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/MyHelpersScene.h"
#include "Classes/shell/MyUserDefault.h"
#include "Classes/shell/SplashScene.h"
#include "bridge/MyOSService.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/host/JniRegistry.h"
#include "engine/io/HttpClient.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/Label.h"
#include "host/desktop/DesktopHostServices.h"
#include "tests/flows/FlowHelpers.h"
#include "tests/flows/RegisterFlow.h"
#include "tests/flows/ServerPlayers.h"
#include "tests/server/ServerProcess.h"

namespace fs = std::filesystem;
using flowtest::tapMiddle;
using flowtest::waitReal;

namespace {

// The seed the host's random generator gets right after the launch, so that the scripted games
// play the same every run (the application seeds it from the wall clock).
constexpr long WAY_SEED = 20261225;
// The first stage of time attack: its board and its star scores.
constexpr int STAGE_1_BOARD = 311;
constexpr const char* HOST_LOG_SIGNATURE = "(Ljava/lang/String;)V";

class WholeWayFlowTest : public ::testing::TestWithParam<float> {
  protected:
    void SetUp() override {
        mWork = makeTempDir("dp-way-flow");
        ASSERT_FALSE(mWork.empty());
        fs::create_directories(mWork + "/pictures");
        std::string error;
        ASSERT_TRUE(mServer.start(DP_SERVER_BINARY, mWork + "/run",
                                  {"--content", DP_SERVER_CONTENT, "--pictures",
                                   mWork + "/pictures", "--verify-workers", "1"},
                                  error))
            << error;
        // The desktop build's settings file points at the usual local port; the environment
        // overrides it, as for any desktop run against another server.
        for (const char* key : {"wapi.baseUrl", "ranking.baseUrl", "pages.baseUrl"}) {
            setenv(GameSettings::environmentName(key).c_str(), mServer.baseUrl().c_str(), 1);
        }
        HeadlessGame::Config config = HeadlessGame::playConfig(GetParam(), "way_flow");
        config.language = "en";
        mGame = std::make_unique<HeadlessGame>(config);
        GameUser::destroyInstance();
        AppliTopScene::resetHooks();
        // The desktop host's services: ads, analytics, notifications, web views (stand-ins
        // that hand every link to the game), the log.
        DesktopHostServices::setWebViewProgram("");
        DesktopHostServices::install();
        // Once launched, the game logs through the host, whose log keeps no level: its error
        // lines are told by their prefix.
        engine::JniRegistry::Handler hostLog =
            engine::JniRegistry::find(MyOSService::OS_SERVICE_CLASS, "log", HOST_LOG_SIGNATURE);
        engine::JniRegistry::install(MyOSService::OS_SERVICE_CLASS, "log", HOST_LOG_SIGNATURE,
                                     [this, hostLog](const engine::JniArgs& args) {
                                         const std::string* line =
                                             args.empty() ? nullptr
                                                          : std::get_if<std::string>(&args[0]);
                                         if (line && line->rfind("error: ", 0) == 0)
                                             mHostErrors.push_back(*line);
                                         return hostLog ? hostLog(args) : engine::JniValue();
                                     });
    }
    void TearDown() override {
        waitReal([] { return engine::HttpClient::getInstance().pendingCount() == 0; }, 5);
        engine::HttpClient::destroyInstance();
        MyHelpers::cancelPopupLayer();
        director()->reset();
        mApp.reset();
        GameUser::setTutorialSceneFactory(nullptr);
        HelpScene::setTutorialSceneFactory(nullptr);
        AppliTopScene::resetHooks();
        GameUser::destroyInstance();
        DesktopHostServices::uninstall();
        engine::JniRegistry::clear();
        for (const char* key : {"wapi.baseUrl", "ranking.baseUrl", "pages.baseUrl"}) {
            unsetenv(GameSettings::environmentName(key).c_str());
        }
        GameSettings::clear();
        mGame.reset();
        mServer.stop();
        fs::remove_all(mWork);
    }

    // Every error logged, before the launch and through the host after it, fails the test.
    void expectNoErrors() const {
        for (const std::string& e : mGame->errors()) ADD_FAILURE() << e;
        for (const std::string& e : mHostErrors) ADD_FAILURE() << e;
    }

    static engine::Director* director() { return engine::Director::getInstance(); }
    static void advance(double seconds) { engine::HeadlessEngine::advance(seconds); }
    static engine::Node* screen() {
        engine::Scene* scene = director()->getRunningScene();
        return scene && !scene->getChildren().empty() ? scene->getChildren().back() : nullptr;
    }
    template <class T>
    static T* screenAs() {
        return dynamic_cast<T*>(screen());
    }
    static void pressBack() {
        director()->getEventDispatcher()->keyReleased(engine::EventKeyboard::KeyCode::KEY_BACK);
    }
    static bool httpIdle() { return engine::HttpClient::getInstance().pendingCount() == 0; }
    static DropPiece::GameLogic* rules() {
        PlayScene* play = PlayScene::getCurrentScene();
        return play ? dynamic_cast<DropPiece::GameLogic*>(play->getGameLogic()) : nullptr;
    }
    // The popup on screen (the first of the queue), or null.
    static engine::Node* shownPopup() {
        if (MyHelpers::mPopups.empty()) return nullptr;
        engine::Node* popup = MyHelpers::mPopups.front().popup.get();
        return popup && popup->getParent() ? popup : nullptr;
    }

    // A player of an earlier start: registered through the game, the welcome message closed,
    // the game then gone (the store keeps the account, as the device does).
    void registerEarlier(const std::string& nickname) {
        ASSERT_EQ(director()->getRunningScene(), nullptr);
        flowtest::registerThroughTheGame(nickname);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(waitReal(httpIdle));
        mPlayerId = GameUser::getInstance()->userId;
        MyHelpers::cancelPopupLayer();
        director()->reset();
        GameUser::destroyInstance();
    }

    // The host's launch: the application object on a phone-sized frame of the design.
    void launch() {
        director()->setFrameSize(320, GetParam());
        mApp = std::make_unique<GameApplication>();
        ASSERT_TRUE(mApp->applicationDidFinishLaunching());
        engine::seedRandom(WAY_SEED);
        advance(1.0 / 60);
        ASSERT_NE(screenAs<SplashScene>(), nullptr) << "the splash comes first";
        advance(0.55);
        AppliTopScene* top = screenAs<AppliTopScene>();
        ASSERT_NE(top, nullptr) << "the title after the splash";
        EXPECT_TRUE(top->isLaunch());
    }

    // Taps away what the title shows by itself (the operator's message, the daily present and
    // what it brought), as a player does; the number of popups closed.
    int closeTitlePopups() {
        int closed = 0;
        for (int quiet = 0; quiet < 3;) {
            EXPECT_TRUE(waitReal(httpIdle));
            advance(0.5);
            engine::Node* popup = shownPopup();
            if (!popup) {
                // Quiet only when nothing was asked meanwhile: a reply often asks the next
                // question (the clock, the items, the parameters, then a message), and the
                // popup comes at the end of that chain.
                if (httpIdle()) {
                    ++quiet;
                } else {
                    quiet = 0;
                }
                continue;
            }
            quiet = 0;
            engine::Node* ok = nullptr;
            if (auto* message = dynamic_cast<MessageScene*>(popup)) {
                ok = message->getOKButton() && message->getOKButton()->isVisible()
                         ? message->getOKButton()
                         : message->getCloseButton();
            } else if (auto* account = dynamic_cast<AccountPopupLayer*>(popup)) {
                ok = account->member("okButton");
            }
            if (!ok) {
                ADD_FAILURE() << "a popup without an OK button on the title";
                return closed;
            }
            tapMiddle(ok);
            ++closed;
            if (closed > 6) {
                ADD_FAILURE() << "popups without end on the title";
                return closed;
            }
        }
        return closed;
    }

    // The tutorial's play from its pre-play screen: free, played to its end with scripted
    // shots, and over on the title screen, not on a result.
    void playTheTutorialToTheTitle(PrePlayScene* preplay) {
        ASSERT_NE(preplay, nullptr);
        ASSERT_EQ(preplay->getStage().gameIndex, -1);
        const int lives = GameUser::getInstance()->life;
        ASSERT_GE(lives, 0) << "lives are set up";
        tapPlay(preplay);
        EXPECT_EQ(PlayScene::gameIndex, -1);
        const std::vector<int> shots = playToTheEnd(120);
        EXPECT_FALSE(shots.empty());
        ASSERT_TRUE(waitReal([] { return screenAs<AppliTopScene>() != nullptr; }))
            << "the title after the tutorial";
        EXPECT_FALSE(screenAs<AppliTopScene>()->isLaunch());
        EXPECT_EQ(screenAs<PlayResultScene>(), nullptr);
        EXPECT_FALSE(MyUserDefault::getInstance()->hasKey("DropPiece_-1_0"));
        EXPECT_EQ(GameUser::getInstance()->life, lives);
        expectNoErrors();
    }

    // Scripted shots, each into the column where the shooter's piece makes the largest group,
    // from the first shot until the game has ended; the columns shot.
    std::vector<int> playToTheEnd(double limitSeconds) {
        std::vector<int> shots;
        EXPECT_TRUE(waitReal([] { return rules() && rules()->isPlaying; })) << "play starts";
        double elapsed = 0;
        while (rules() && rules()->isPlaying && elapsed < limitSeconds) {
            if (!flowtest::isReadyForShot(rules())) {
                advance(1.0 / 60);
                elapsed += 1.0 / 60;
                continue;
            }
            const int col = flowtest::bestColumn(rules());
            if (col < 0) break;
            shots.push_back(col);
            director()->getEventDispatcher()->tap(flowtest::wellPoint(rules(), 5, col));
            advance(1.0 / 60);
            elapsed += 1.0 / 60;
        }
        EXPECT_TRUE(!rules() || !rules()->isPlaying) << "the game did not end";
        return shots;
    }

    // Play on the pre-play screen: the heart flies, a life is spent (none in the tutorial), the
    // play screen opens. The life that takes a player below the recovery limit starts a
    // recovery period on the server's clock: the real one, years away from the game's virtual
    // clock.
    void tapPlay(PrePlayScene* preplay) {
        ASSERT_NE(preplay, nullptr);
        GameUser* user = GameUser::getInstance();
        const int before = user->life;
        const int spent = preplay->getStage().gameIndex < 0 ? 0 : 1;
        advance(0.6);  // past the tap guard
        tapMiddle(preplay->getMember("playButton"));
        ASSERT_TRUE(waitReal([] { return PlayScene::getCurrentScene() != nullptr; }));
        advance(0.6);  // the cross-fade
        EXPECT_EQ(user->life, before - spent);
        EXPECT_EQ(MyUserDefault::getInstance()->getIntegerForKey(GameUser::KEY_LIFE),
                  before - spent);
        if (spent && before == user->recoverMaxLife) {
            ++mRecoveryStarts;
            EXPECT_LT(
                std::abs(user->lifeRecoveryStartTime - static_cast<double>(std::time(nullptr))),
                300)
                << "the period starts at the server's time";
            EXPECT_GT(user->getRecoveryLifeSec(), 0);
        }
    }

    // Pauses with the pause button in the corner of the play screen.
    PauseScene* tapPause() {
        PlayScene* play = PlayScene::getCurrentScene();
        if (!play) return nullptr;
        engine::ControlButton* button =
            flowtest::buttonWithFrame(director()->getRunningScene(), "drop_btn_pause");
        EXPECT_NE(button, nullptr) << "no pause button";
        if (!button) return nullptr;
        tapMiddle(button);
        advance(0.2);
        return dynamic_cast<PauseScene*>(play->getPauseLayer());
    }

    // Taps a button of the pause layer by its caption, then OK on the lost-life question.
    void leaveThroughTheQuestion(PauseScene* pause, const std::string& caption) {
        ASSERT_NE(pause, nullptr);
        advance(0.6);
        engine::ControlButton* button = flowtest::buttonWithText(pause, caption);
        ASSERT_NE(button, nullptr) << "no \"" << caption << "\" button";
        tapMiddle(button);
        advance(0.4);
        auto* question = dynamic_cast<LostLifeScene*>(shownPopup());
        ASSERT_NE(question, nullptr) << caption << ": leaving costs the life, so it asks";
        tapMiddle(question->member("okButton"));
        advance(0.8);
    }

    std::unique_ptr<HeadlessGame> mGame;
    std::unique_ptr<GameApplication> mApp;
    ServerProcess mServer;
    std::string mWork;
    std::string mPlayerId;
    int mRecoveryStarts = 0;
    std::vector<std::string> mHostErrors;
};

TEST_P(WholeWayFlowTest, FromTheLaunchThroughAStageAndTheNextOneBackHome) {
    // Two players on stage 1's board already, one far ahead and one far behind, both with scores
    // the server could not check (posted without a replay).
    const std::string mike = flowtest::registerOnServer(mServer, "Mike");
    ASSERT_TRUE(flowtest::postScore(mServer, mike, STAGE_1_BOARD, 90000));
    const std::string sora = flowtest::registerOnServer(mServer, "Sora");
    ASSERT_TRUE(flowtest::postScore(mServer, sora, STAGE_1_BOARD, 1200));
    registerEarlier("Tama");
    ASSERT_FALSE(mPlayerId.empty());

    launch();
    EXPECT_GE(closeTitlePopups(), 1) << "the day's present for a player new today";
    GameUser* user = GameUser::getInstance();
    ASSERT_EQ(user->userId, mPlayerId) << "the same account as before";
    const int lives = user->life;
    ASSERT_GE(lives, 3) << "enough lives for three plays";

    // The first mode's button; the list of time attack with its one open stage.
    AppliTopScene* top = screenAs<AppliTopScene>();
    ASSERT_NE(top, nullptr);
    advance(2.1);  // the buttons rest between bounces
    tapMiddle(top->getStageButton(1));
    advance(0.7);
    SelectStageScene* list = screenAs<SelectStageScene>();
    ASSERT_NE(list, nullptr) << "the time attack list";
    ASSERT_EQ(list->getRowButtons().size(), 5u);
    EXPECT_TRUE(list->getRowButtons().at(0)->isEnabled());
    EXPECT_FALSE(list->getRowButtons().at(1)->isEnabled());

    // Stage 1's pre-play screen, with the board from the server.
    advance(0.6);
    tapMiddle(list->getRowButtons().at(0));
    advance(0.4);
    PrePlayScene* preplay = screenAs<PrePlayScene>();
    ASSERT_NE(preplay, nullptr);
    EXPECT_EQ(preplay->getStage().gameIndex, 0);
    EXPECT_EQ(preplay->getStage().stageIndex, 0);
    ASSERT_TRUE(waitReal([&] { return preplay->getMember("ranking")->isVisible(); }))
        << "the board of stage 1 comes from the server";
    // The leaders are shown only to a player who is on the board.
    EXPECT_FALSE(preplay->getMember("rankingMyScore")->isVisible());
    EXPECT_FALSE(preplay->getMember("rankingFirst")->isVisible());
    const std::vector<int> starScores = preplay->getStage().starScores;

    // Play spends a life.
    tapPlay(preplay);
    ASSERT_NE(PlayScene::getCurrentScene(), nullptr);
    EXPECT_EQ(PlayScene::gameIndex, 0);
    EXPECT_EQ(PlayScene::stageIndex, 0);

    // Time attack ends when its minute is up.
    const std::vector<int> shots = playToTheEnd(90);
    EXPECT_GT(shots.size(), 20u);
    ASSERT_TRUE(waitReal([] { return screenAs<PlayResultScene>() != nullptr; }))
        << "the result comes after the banner";
    PlayResultScene* result = screenAs<PlayResultScene>();
    const int score = result->score;
    EXPECT_TRUE(result->cleared) << "score " << score;
    EXPECT_GE(score, starScores.at(1));
    EXPECT_EQ(result->stars, PrePlayScene::starRating(starScores, score));
    EXPECT_TRUE(result->nextStageOpened);
    EXPECT_TRUE(result->getNextButtonParent()->isVisible());
    EXPECT_TRUE(result->getNewMark1st()->isVisible());
    EXPECT_EQ(MyHelpers::getHighScore(DropPiece::GameConst::getHighScoreKey(0, 0)), score);
    EXPECT_EQ(user->life, std::min(lives - 1 + result->lifeReward, user->maxLife));
    // The stars pop up one after another on the star places.
    advance(1.0);
    engine::SpriteFrame* starOn =
        engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("star_on");
    std::set<engine::Node*> starParents;
    for (engine::Sprite* place : {result->getStar1(), result->getStar2(), result->getStar3()}) {
        starParents.insert(place->getParent());
    }
    int shownStars = 0;
    for (engine::Node* parent : starParents) {
        for (engine::Node* child : parent->getChildren()) {
            auto* star = dynamic_cast<engine::Sprite*>(child);
            if (star && star->getSpriteFrame() == starOn && star->getScale() > 0.9f) ++shownStars;
        }
    }
    EXPECT_EQ(shownStars, result->stars);

    // The score went to the board with the game's replay, which the server played again; the
    // rank it answered is the one on the screen, and the one the board shows.
    ASSERT_TRUE(waitReal([result] { return result->getWorldRankingLogo()->isVisible(); }, 30))
        << mServer.log();
    EXPECT_NE(mServer.log().find("score check: board 311: verified"), std::string::npos)
        << mServer.log();
    const nlohmann::json board = flowtest::readBoard(mServer, mPlayerId, STAGE_1_BOARD);
    ASSERT_TRUE(board.is_object());
    ASSERT_TRUE(board.contains("myBest")) << board.dump();
    const nlohmann::json& mine = board["myBest"]["ranks"];
    EXPECT_EQ(mine.value("score", std::string()), std::to_string(score)) << mine.dump();
    EXPECT_EQ(mine.value("verified", false), true) << mine.dump();
    // A checked score stands before the unchecked ones, however high they are.
    EXPECT_EQ(mine.value("ranking", -1), 1) << mine.dump();
    EXPECT_EQ(result->getWorldRankingRank()->getString(), "1");
    std::vector<std::string> standings;
    for (const nlohmann::json& entry : board.value("rankings", nlohmann::json::array())) {
        standings.push_back(entry["ranks"].value("user_nickname", std::string()));
    }
    EXPECT_EQ(standings, (std::vector<std::string>{"Tama", "Mike", "Sora"})) << board.dump();

    // Next: stage 2's pre-play screen; play; pause; a new try through the question.
    ASSERT_TRUE(result->getNextButton()->isVisible());
    tapMiddle(result->getNextButton());
    advance(0.5);
    preplay = screenAs<PrePlayScene>();
    ASSERT_NE(preplay, nullptr) << "the next stage's pre-play screen";
    EXPECT_EQ(preplay->getStage().stageIndex, 1);
    const int livesBeforeStage2 = user->life;
    tapPlay(preplay);
    EXPECT_EQ(PlayScene::stageIndex, 1);
    ASSERT_TRUE(waitReal([] { return rules() && rules()->isPlaying; }));
    advance(2);
    PauseScene* pause = tapPause();
    ASSERT_NE(pause, nullptr) << "the pause layer";
    EXPECT_TRUE(PlayScene::getCurrentScene()->isPaused());
    leaveThroughTheQuestion(pause, "Try again");
    preplay = screenAs<PrePlayScene>();
    ASSERT_NE(preplay, nullptr) << "a new try starts on the pre-play screen";
    EXPECT_EQ(preplay->getStage().stageIndex, 1);
    EXPECT_EQ(PlayScene::getCurrentScene(), nullptr) << "the abandoned game is gone";
    EXPECT_FALSE(PlayScene::isSaveGame());

    // The new try spends its own life; then back to the list through the question.
    tapPlay(preplay);
    ASSERT_TRUE(waitReal([] { return rules() && rules()->isPlaying; }));
    advance(1);
    leaveThroughTheQuestion(tapPause(), "Stage list");
    list = screenAs<SelectStageScene>();
    ASSERT_NE(list, nullptr) << "back to the time attack list";
    EXPECT_EQ(list->getStages().front().gameIndex, 0);
    EXPECT_TRUE(list->getRowButtons().at(1)->isEnabled()) << "stage 2 is open now";
    EXPECT_FALSE(list->getRowButtons().at(2)->isEnabled());
    EXPECT_EQ(list->getTotal(), score) << "the best of stage 1, the only one played to its end";

    // Home: the list's back button, to a title screen that is not the launch's.
    advance(0.6);
    engine::ControlButton* back =
        flowtest::buttonWithFrame(director()->getRunningScene(), "icon_back");
    ASSERT_NE(back, nullptr);
    tapMiddle(back);
    advance(0.4);
    top = screenAs<AppliTopScene>();
    ASSERT_NE(top, nullptr) << "the title screen";
    EXPECT_FALSE(top->isLaunch());
    EXPECT_EQ(user->life, livesBeforeStage2 - 2);
    EXPECT_LT(user->life, user->recoverMaxLife);
    EXPECT_GE(mRecoveryStarts, 1) << "a play took the player below the recovery limit";
    expectNoErrors();
}

TEST_P(WholeWayFlowTest, TheTutorialFromTheHelpPageEndsOnTheTitle) {
    registerEarlier("Kotori");
    launch();
    closeTitlePopups();

    // Help, from the title's help button: the server's help page in a web view.
    AppliTopScene* top = screenAs<AppliTopScene>();
    ASSERT_NE(top, nullptr);
    advance(0.6);
    engine::ControlButton* helpButton =
        flowtest::buttonWithFrame(director()->getRunningScene(), "icon_help");
    ASSERT_NE(helpButton, nullptr);
    tapMiddle(helpButton);
    advance(0.3);
    HelpScene* help = screenAs<HelpScene>();
    ASSERT_NE(help, nullptr) << "the help screen";
    ASSERT_GE(help->getWebViewId(), 0);
    const auto view = DesktopHostServices::findWebView(help->getWebViewId());
    ASSERT_TRUE(view.has_value());
    ASSERT_EQ(view->openedUrl.rfind(mServer.baseUrl() + "/", 0), 0u) << view->openedUrl;

    // The page's tutorial link, as the page has it, tapped in the view.
    httplib::Client client("127.0.0.1", mServer.port());
    auto page = client.Get(view->openedUrl.substr(mServer.baseUrl().size()).c_str());
    ASSERT_TRUE(page && page->status == 200) << view->openedUrl;
    std::smatch link;
    ASSERT_TRUE(
        std::regex_search(page->body, link, std::regex(R"(id="tutorialLink"\s+href="([^"]+)\")")))
        << "the help page has a tutorial link";
    DesktopHostServices::navigateWebView(help->getWebViewId(), link[1].str());
    ASSERT_TRUE(waitReal([] { return screenAs<PrePlayScene>() != nullptr; }));
    advance(0.4);
    PrePlayScene* preplay = screenAs<PrePlayScene>();
    EXPECT_EQ(preplay->getStage().gameIndex, -1);
    EXPECT_FALSE(preplay->getMember("title")->isVisible());
    EXPECT_EQ(director()->getSceneStackSize(), 1u) << "help is not left under it";

    playTheTutorialToTheTitle(preplay);
}

TEST_P(WholeWayFlowTest, TheTutorialOfAFirstStartEndsOnTheTitle) {
    // A new player: the title asks for a nickname at once.
    launch();
    ASSERT_TRUE(waitReal([] { return dynamic_cast<NicknameScene*>(shownPopup()) != nullptr; }));
    auto* nickname = dynamic_cast<NicknameScene*>(shownPopup());
    ASSERT_NE(nickname->getEditBox(), nullptr);
    EXPECT_FALSE(nickname->getEditBox()->getText().empty()) << "a name is suggested";
    advance(0.3);
    tapMiddle(nickname->member("okButton"));
    // Registered on the server, welcomed, and on the tutorial's pre-play screen.
    ASSERT_TRUE(waitReal([] { return dynamic_cast<MessageScene*>(shownPopup()) != nullptr; }))
        << mServer.log();
    advance(0.3);
    tapMiddle(dynamic_cast<MessageScene*>(shownPopup())->getOKButton());
    ASSERT_TRUE(waitReal([] { return screenAs<PrePlayScene>() != nullptr; }));
    EXPECT_TRUE(GameUser::getInstance()->isRegistered());
    EXPECT_NE(mServer.log().find("/rest/wapi/ranking/@regist_user/"), std::string::npos);
    advance(0.4);
    PrePlayScene* preplay = screenAs<PrePlayScene>();
    EXPECT_EQ(preplay->getStage().gameIndex, -1);
    playTheTutorialToTheTitle(preplay);
}

INSTANTIATE_TEST_SUITE_P(Designs, WholeWayFlowTest, ::testing::Values(568.0f, 480.0f),
                         [](const auto& info) { return info.param > 500 ? "tall" : "short"; });

}  // namespace
