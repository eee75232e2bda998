// Shared set-up of the progress tests: a private store, the host's game-service methods recorded
// as "method id|value" lines, default settings and keys, and finished games built from the stage
// catalogue.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Classes/play/GameRecords.h"
#include "Classes/play/SelectStageScene.h"
#include "Classes/puzzle/GameLogic.h"
#include "Classes/puzzle/rules/GameStage.h"
#include "Classes/shell/GameSettings.h"
#include "Classes/shell/MyUserDefault.h"
#include "engine/host/JniRegistry.h"
#include "engine/io/KeyValueStore.h"

namespace progresstest {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

// Gives each progress test a fresh world: a store in its own directory, recorded host methods and
// default settings and keys. game() builds a finished game from the stage catalogue, and play()
// sends it through the steps in the order the program needs: recording, result, high score. Host
// calls made on the way land in mCalls as text, and takeCalls() hands them over and empties the
// list. The store, registry, settings and selected-stage keys are shared by the whole process, so
// they are set up before each test.
constexpr const char* OS_CLASS = "jp/co/brivano/util/OSServiceHelpers";

// A derived fixture that overrides SetUp or TearDown has to call these versions as well.
class ProgressTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The counter separates the tests of one process and the process id separates parallel
        // processes, so no two running tests share a store.
        static int counter = 0;
        mDir = fs::temp_directory_path() /
               ("progress_tests_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        // A process id can come round again, so leftovers of a run that ended early are removed
        // first.
        fs::remove_all(mDir);
        fs::create_directories(mDir);
        // A fatal failure here makes the test framework skip the test body, so no test runs
        // without its store.
        ASSERT_TRUE(engine::KeyValueStore::getInstance()->open(storePath()));
        engine::JniRegistry::clear();
        // The signatures stand for a string and an int, and for a single string, both without a
        // result. They match the two argument types text() can write.
        record("postToGoogleLeaderBoard", "(Ljava/lang/String;I)V");
        record("unlockAchievementItem", "(Ljava/lang/String;)V");
        GameSettings::clear();
        // Static members that setKeysForMode() changes; without the reset, one test's choice of
        // mode would carry over to the next.
        SelectStageScene::selectedStageKey = SelectStageScene::DEFAULT_SELECTED_STAGE_KEY;
        SelectStageScene::lastDisplayStageKey = SelectStageScene::DEFAULT_LAST_DISPLAY_STAGE_KEY;
        GameRecords::clearPendingRecording();
    }
    void TearDown() override {
        // The installed methods hold a pointer to this fixture and must be gone before it is
        // destroyed.
        engine::JniRegistry::clear();
        // The store is closed before its directory is deleted below.
        engine::KeyValueStore::getInstance()->close();
        GameSettings::clear();
        GameRecords::clearPendingRecording();
        fs::remove_all(mDir);
    }

    // Gives the same path throughout a test, so a test can close the store and open it again.
    std::string storePath() const { return (mDir / "store.sqlite").string(); }

    // Records the host method as "method arg|arg".
    void record(const std::string& method, const std::string& signature) {
        engine::JniRegistry::install(OS_CLASS, method, signature,
                                     [this, method](const engine::JniArgs& args) {
                                         std::string line = method;
                                         for (size_t i = 0; i < args.size(); ++i) {
                                             // A space before the first argument and a bar before
                                             // each later one, as in "postToGoogleLeaderBoard
                                             // id|500".
                                             line += i == 0 ? ' ' : '|';
                                             line += text(args[i]);
                                         }
                                         mCalls.push_back(line);
                                         // An empty value, as both methods return nothing.
                                         return engine::JniValue{};
                                     });
    }
    static std::string text(const engine::JniValue& v) {
        // get_if gives null when the value holds another type, so the types are tried in turn and
        // others show as a question mark.
        if (const int* i = std::get_if<int>(&v)) return std::to_string(*i);
        if (const std::string* s = std::get_if<std::string>(&v)) return *s;
        return "?";
    }
    Calls takeCalls() {
        Calls out;
        // Swapping with an empty list leaves mCalls ready for the next step, so each check sees
        // just the calls made since the last one.
        out.swap(mCalls);
        return out;
    }

    static int intKey(const std::string& key) {
        return MyUserDefault::getInstance()->getIntegerForKey(key);
    }
    static bool boolKey(const std::string& key) {
        return MyUserDefault::getInstance()->getBoolForKey(key);
    }

    // A finished game of (mode, stage) as the rules hand it over, keys taken from the stage
    // record the menus see and rewards from the catalogue.
    static GameResult game(int gameIndex, int stageIndex, int score, int stars, bool cleared,
                           int lines = 0) {
        const GameLogicBase::StageInfo info =
            DropPiece::GameLogic::getStageInfo(gameIndex, stageIndex, -1);
        // The catalogue is addressed by a stage number, which is first worked out from mode and
        // stage.
        const DropPiece::GameConst::GameStage stage(
            DropPiece::GameLogic::getStageNo(gameIndex, stageIndex));
        GameResult result;
        result.gameIndex = gameIndex;
        result.stageIndex = stageIndex;
        result.scorePoint = score;
        result.stars = stars;
        result.cleared = cleared;
        result.lines = lines;
        result.starLifeRewards = stage.starLifeRewards;
        result.highScoreKey = info.highScoreKey;
        result.reason = cleared ? "complete" : "failed";
        return result;
    }

    // Both end-of-game steps and the result screen's entry of the high score.
    struct Played {
        GameRecords::Recording recording;
        GameRecords::ResultFields fields;
        int place = -1;
    };
    static Played play(const GameResult& result) {
        Played p;
        // Recording comes first because the result step relies on what it noted, such as whether
        // the stage had been cleared before this game.
        p.recording = GameRecords::recordGame(result);
        // A game that is not recorded, such as the tutorial, skips the later steps and keeps the
        // default fields and place -1.
        if (!p.recording.recorded) return p;
        p.fields = GameRecords::resultStep(result);
        p.place = GameRecords::enterHighScore(p.fields);
        return p;
    }

    static bool isOpen(int gameIndex, int stageIndex) {
        return DropPiece::GameLogic::getStageInfo(gameIndex, stageIndex, -1).isOpen;
    }

    fs::path mDir;
    Calls mCalls;
};

}  // namespace progresstest
