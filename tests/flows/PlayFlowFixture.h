// Shared set-up of the play-screen flows: a fresh director on a manual clock at one of the two
// designs, a fixed random seed, the game's resources (with blank frames for any picture the art
// does not have yet), a private writable folder and store, a recording audio player, and helpers
// that drive a real PlayScene with touches in virtual time.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/headless/HeadlessGame.h"
#include "Classes/play/PlayScene.h"
#include "Classes/puzzle/GameLogic.h"
#include "engine/core/Director.h"
#include "engine/media/RecordingAudioEngine.h"

namespace flowtest {

constexpr long FLOW_SEED = 20240501;

// Where the flows send their touches.
inline engine::EventDispatcher* events() {
    return engine::Director::getInstance()->getEventDispatcher();
}

class PlayFlowTest : public ::testing::Test {
  protected:
    void SetUp() override { setUpWithDesign(568); }
    void TearDown() override;
    void setUpWithDesign(float height);

    static engine::Director* director() { return engine::Director::getInstance(); }
    static void advance(float seconds) { director()->advance(seconds); }
    static void frame() { director()->advance(1.0f / 60); }

    // Runs a new play scene for the mode and stage (the pre-play screen's part).
    PlayScene* openPlay(int gameIndex, int stageIndex);
    // The current play scene and its rules.
    static PlayScene* play() { return PlayScene::getCurrentScene(); }
    static DropPiece::GameLogic* logic();
    // Advances until the rules accept moves; false after `limit` seconds.
    bool waitUntilPlaying(float limit = 5.0f);
    // Advances until no shot is flying and no erase or settling runs; false after `limit`.
    bool waitUntilIdle(float limit = 5.0f);
    // Advances in frames until `done` holds; false after `limit` seconds.
    bool advanceUntil(const std::function<bool()>& done, float limit);

    // A point of the well in design points: the centre of the cell.
    engine::Vec2 cellPoint(int row, int col) const;
    // Taps column `col` in the middle of the well.
    void tapColumn(int col);
    // A full move: tap the column, then wait until everything has settled.
    void shootColumn(int col);
    void tapAt(const engine::Vec2& point);
    void pressBack();

    // The board as the rules dump it (one line per row, top row first).
    static std::string board();
    // A saved game of a stage whose well holds `rows` (board characters, top line first; the
    // last line is the bottom row, row 10); `extra` entries are added as they are.
    static engine::ValueMap savedGame(int gameIndex, int stageIndex,
                                      const std::vector<std::string>& rows, int shootType,
                                      int nextType, int numType = 4,
                                      const engine::ValueMap& extra = {});
    // Writes `map` as the saved game and opens the play screen from it (selectors left as
    // they are, as at the start of the application).
    PlayScene* openRestored(const engine::ValueMap& map);
    // True when the telop sprite shows the frame `name`.
    static bool telopShows(const std::string& name);
    // The column where the shooter's piece makes the largest group (the lowest pile when none
    // makes one); -1 without a shooter's piece.
    static int bestColumn();
    // Writes a saved-game file as the play screen would.
    void writeSaveGame(const engine::ValueMap& map) const;

    std::vector<std::string> effectsPlayed() const {
        return mGame->engine().audio()->getPlayedEffects();
    }
    const std::vector<std::string>& errors() const { return mGame->errors(); }
    void clearErrors() { mGame->clearErrors(); }

  private:
    std::unique_ptr<HeadlessGame> mGame;
};

// The same flows on the 320 x 480 design.
class PlayFlowTest480 : public PlayFlowTest {
  protected:
    void SetUp() override { setUpWithDesign(480); }
};

}  // namespace flowtest
