// Progress over real play: stages of the time-attack mode played on the play screen in virtual
// time, with every host call recorded through the desktop host's handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Classes/play/GameRecords.h"
#include "Classes/play/SelectStageScene.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/MyUserDefault.h"
#include "engine/host/JniRegistry.h"
#include "host/desktop/DesktopHostServices.h"
#include "tests/flows/PlayFlowFixture.h"

namespace {

using Calls = std::vector<std::string>;

std::string text(const engine::JniValue& v) {
    if (const bool* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (const int* i = std::get_if<int>(&v)) return std::to_string(*i);
    if (const float* f = std::get_if<float>(&v)) return std::to_string(*f);
    if (const std::string* s = std::get_if<std::string>(&v)) return *s;
    return "-";
}

bool isGameServiceCall(const std::string& call) {
    return call.rfind("OSServiceHelpers.postToGoogleLeaderBoard", 0) == 0 ||
           call.rfind("OSServiceHelpers.unlockAchievementItem", 0) == 0;
}

class ProgressFlowTest : public flowtest::PlayFlowTest {
  protected:
    void SetUp() override {
        PlayFlowTest::SetUp();
        SelectStageScene::selectedStageKey = SelectStageScene::DEFAULT_SELECTED_STAGE_KEY;
        SelectStageScene::lastDisplayStageKey = SelectStageScene::DEFAULT_LAST_DISPLAY_STAGE_KEY;
        GameRecords::clearPendingRecording();
        // The desktop's handlers, each wrapped to keep "Class.method arg|arg".
        DesktopHostServices::install();
        for (const DesktopHostServices::Method& m : DesktopHostServices::methods()) {
            engine::JniRegistry::Handler desktop =
                engine::JniRegistry::find(m.classPath, m.name, m.signature);
            const std::string cls = m.classPath;
            const std::string name = cls.substr(cls.rfind('/') + 1) + "." + m.name;
            engine::JniRegistry::install(m.classPath, m.name, m.signature,
                                         [this, name, desktop](const engine::JniArgs& args) {
                                             std::string line = name;
                                             for (size_t i = 0; i < args.size(); ++i) {
                                                 line += i == 0 ? ' ' : '|';
                                                 line += text(args[i]);
                                             }
                                             mCalls.push_back(line);
                                             return desktop ? desktop(args) : engine::JniValue{};
                                         });
        }
    }
    void TearDown() override {
        DesktopHostServices::uninstall();
        engine::JniRegistry::clear();
        PlayFlowTest::TearDown();
    }

    struct Finished {
        int score = 0;
        int stars = 0;
        bool cleared = false;
        // The game ended on the "failed" banner (a full column or the pile reaching the top).
        bool failed = false;
        // Host calls from the opening of the play screen to the end of the game, and from there
        // to the result step.
        Calls callsUntilEnd;
        Calls calls;
    };

    // Plays (mode, stage) on a new play screen: `shots` moves of the bot, then, when
    // `topUpTo` > 0, points up to that score (the goal is out of reach of a short bot game), then
    // the time runs out. With `overflow` the bot fills column 0 until the game is lost instead.
    // Returns once the result step has run.
    Finished playStage(int gameIndex, int stageIndex, int shots, int topUpTo, bool overflow) {
        Finished f;
        mCalls.clear();
        PlayScene* scene = openPlay(gameIndex, stageIndex);
        EXPECT_NE(scene, nullptr);
        if (!scene) return f;
        EXPECT_TRUE(waitUntilPlaying());
        DropPiece::GameLogic* rules = logic();
        for (int i = 0; i < shots && rules->isPlaying; ++i) {
            const int col = overflow ? 0 : bestColumn();
            if (col < 0) break;
            shootColumn(col);
        }
        if (topUpTo > rules->scorePoint) {
            rules->addScorePoint(topUpTo - rules->scorePoint, "drop_num_score_%d");
        }
        EXPECT_TRUE(advanceUntil([rules] { return !rules->isPlaying; }, 70.0f));
        f.callsUntilEnd.swap(mCalls);
        f.score = rules->scorePoint;
        f.stars = rules->getStars();
        f.cleared = rules->isCleared();
        f.failed = telopShows(std::string("telop_failed_") + MyHelpers::getLangJaEn());
        // The banner, the recording step and two seconds later the result step, which leaves
        // this play screen.
        EXPECT_TRUE(advanceUntil([scene] { return play() != scene; }, 6.0f));
        EXPECT_FALSE(GameRecords::pendingRecording().has_value());
        f.calls = mCalls;
        return f;
    }

    static int intKey(const std::string& key) {
        return MyUserDefault::getInstance()->getIntegerForKey(key);
    }
    static bool boolKey(const std::string& key) {
        return MyUserDefault::getInstance()->getBoolForKey(key);
    }
    static bool isOpen(int g, int s) { return DropPiece::GameLogic::getStageInfo(g, s, -1).isOpen; }
    // The recording step is the first thing after the end of a game that reaches the host, and
    // no other game-service call is made.
    static void expectGameServiceCalls(const Finished& f, const Calls& expected) {
        for (const std::string& call : f.callsUntilEnd)
            EXPECT_FALSE(isGameServiceCall(call)) << call;
        ASSERT_GE(f.calls.size(), expected.size());
        EXPECT_EQ(Calls(f.calls.begin(), f.calls.begin() + expected.size()), expected);
        EXPECT_EQ(gameServiceCalls(f.calls), expected);
    }
    static Calls gameServiceCalls(const Calls& calls) {
        Calls out;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(out), isGameServiceCall);
        return out;
    }

    Calls mCalls;
};

TEST_F(ProgressFlowTest, TwoStagesClearedAndAThirdFailed) {
    // The top screen opened the time-attack list: the selected stage is kept per mode.
    SelectStageScene::setKeysForMode(0);
    ASSERT_TRUE(isOpen(0, 0));
    ASSERT_FALSE(isOpen(0, 1));

    const Finished first = playStage(0, 0, 6, 12000, false);
    ASSERT_TRUE(first.cleared);
    EXPECT_FALSE(first.failed);
    EXPECT_EQ(first.stars, 2);  // stars at 0 and 10000; the third needs 15000
    expectGameServiceCalls(first,
                           (Calls{"OSServiceHelpers.postToGoogleLeaderBoard DPLBTIMEATTACK0000|" +
                                      std::to_string(first.score),
                                  "OSServiceHelpers.postToGoogleLeaderBoard DPLBSTARS000000000|2",
                                  "OSServiceHelpers.unlockAchievementItem DPACCLEAR0T1000000"}));
    EXPECT_TRUE(isOpen(0, 1));
    EXPECT_FALSE(isOpen(0, 2));
    EXPECT_EQ(intKey("PebbleRun.SelectedStageIndex.0"), 1);

    const Finished second = playStage(0, 1, 6, 26000, false);
    ASSERT_TRUE(second.cleared);
    EXPECT_EQ(second.stars, 3);
    const int total2 = first.score + second.score;
    expectGameServiceCalls(second,
                           (Calls{"OSServiceHelpers.postToGoogleLeaderBoard DPLBTIMEATTACK0000|" +
                                      std::to_string(total2),
                                  "OSServiceHelpers.postToGoogleLeaderBoard DPLBSTARS000000000|5",
                                  "OSServiceHelpers.unlockAchievementItem DPACCLEAR0T1000000"}));
    EXPECT_TRUE(isOpen(0, 2));

    const Finished third = playStage(0, 2, 200, 0, true);
    EXPECT_TRUE(third.failed);
    EXPECT_FALSE(third.cleared);
    Calls expectedThird;
    if (third.score > 0) {
        expectedThird = {"OSServiceHelpers.postToGoogleLeaderBoard DPLBTIMEATTACK0000|" +
                             std::to_string(total2 + third.score),
                         "OSServiceHelpers.postToGoogleLeaderBoard DPLBSTARS000000000|" +
                             std::to_string(5 + third.stars)};
    }
    expectGameServiceCalls(third, expectedThird);

    // Totals, best scores, clears, stars and open limits.
    EXPECT_EQ(intKey("DropPiece.totalScore.0"), first.score + second.score + third.score);
    EXPECT_EQ(MyHelpers::getHighScore("DropPiece_0_0"), first.score);
    EXPECT_EQ(MyHelpers::getHighScore("DropPiece_0_1"), second.score);
    EXPECT_EQ(MyHelpers::getHighScore("DropPiece_0_2"), third.score > 0 ? third.score : -1);
    EXPECT_TRUE(boolKey("dropPiece.cleared.8.0.0"));
    EXPECT_TRUE(boolKey("dropPiece.cleared.8.0.1"));
    EXPECT_FALSE(boolKey("dropPiece.cleared.8.0.2"));
    EXPECT_EQ(intKey("dropPiece.clearCount"), 2);
    EXPECT_EQ(intKey("DropPiece.TotalStars"), 5 + (third.score > 0 ? third.stars : 0));
    EXPECT_EQ(intKey("dropPiece.maxStageIndex.0"), 2);
    EXPECT_FALSE(isOpen(0, 3));
    EXPECT_EQ(intKey("PebbleRun.SelectedStageIndex.0"), 2);
    EXPECT_FALSE(MyUserDefault::getInstance()->hasKey("selectedStageIndex"));
    // The other modes are untouched.
    EXPECT_EQ(intKey("dropPiece.maxStageIndex.1"), 0);
    EXPECT_EQ(intKey("DropPiece.totalScore.1"), 0);

    // Up to its end a game reaches the host only for the screen's analytics and banner.
    int stageNo = 1;
    for (const Finished* f : {&first, &second, &third}) {
        const Calls& calls = f->callsUntilEnd;
        EXPECT_NE(std::find(calls.begin(), calls.end(),
                            "AnalyzeServiceHelpers.addEventPlayGame 8|" +
                                std::to_string(stageNo++) + "|0"),
                  calls.end());
        for (const std::string& call : calls) {
            EXPECT_TRUE(call.rfind("AnalyzeServiceHelpers.", 0) == 0 ||
                        call.rfind("GoogleAnalyticsServiceHelpers.", 0) == 0 ||
                        call.rfind("AdServiceHelpers.", 0) == 0)
                << call;
        }
    }
    EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(ProgressFlowTest, TheTutorialRecordsNothing) {
    PlayScene* scene = openPlay(-1, 0);
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(waitUntilPlaying());
    DropPiece::GameLogic* rules = logic();
    for (int i = 0; i < 60 && rules->isPlaying; ++i) {
        const int col = bestColumn();
        if (col < 0) break;
        shootColumn(col);
    }
    ASSERT_FALSE(rules->isPlaying) << board();
    EXPECT_GT(rules->scorePoint, 0);
    EXPECT_TRUE(advanceUntil([scene] { return play() != scene; }, 6.0f));

    EXPECT_FALSE(GameRecords::pendingRecording().has_value());
    for (const char* key : {"DropPiece.totalScore.-1", "DropPiece_-1_0.1", "DropPiece.TotalStars",
                            "dropPiece.maxStageIndex.-1", "dropPiece.cleared.8.-1.0",
                            "dropPiece.clearCount", "selectedStageIndex"}) {
        EXPECT_FALSE(MyUserDefault::getInstance()->hasKey(key)) << key;
    }
    for (const std::string& call : mCalls) EXPECT_FALSE(isGameServiceCall(call)) << call;
}

}  // namespace
