// The play-screen flow fixture.
#include "tests/flows/PlayFlowFixture.h"

#include "Classes/puzzle/rules/BoardText.h"
#include "engine/core/EventDispatcher.h"
#include "engine/io/FileUtils.h"
#include "engine/io/KeyValueStore.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/scene/Scene.h"
#include "tests/flows/FlowHelpers.h"

namespace flowtest {

// Drives the play screen for the flow tests: builds a headless game with a fixed seed, opens a
// scene fresh or from a saved game, sends taps and keys, and runs frames until a condition holds.
// Input calls only hand over the event; the waiting calls built on advanceUntil() let the game
// react. The scene and its rules are looked up anew through play() and logic(), as either may be
// missing or replaced between frames. setUpWithDesign() has to come before the other calls, and
// TearDown() destroys the game.
void PlayFlowTest::setUpWithDesign(float height) {
    HeadlessGame::Config config = HeadlessGame::playConfig(height, "flow_tests");
    config.seed = FLOW_SEED;
    mGame = std::make_unique<HeadlessGame>(config);
    // A failed ASSERT leaves only this method, so the caller goes on unless it checks for the
    // failure itself.
    ASSERT_TRUE(engine::KeyValueStore::getInstance()->isOpen());
    ASSERT_FALSE(engine::FileUtils::getInstance()
                     ->fullPathForFilename(std::string(PlayScene::LAYOUT_NAME) + ".json")
                     .empty())
        << "the play layout is missing";
}

void PlayFlowTest::TearDown() {
    mGame.reset();
}

// createScene() takes no arguments, so the choice of game and stage goes through PlayScene's
// static fields, which must be set first. Gives null when no scene could be made.
PlayScene* PlayFlowTest::openPlay(int gameIndex, int stageIndex) {
    PlayScene::gameId = 8;
    PlayScene::gameIndex = gameIndex;
    PlayScene::stageIndex = stageIndex;
    engine::Scene* scene = PlayScene::createScene();
    if (!scene) return nullptr;
    if (director()->getRunningScene()) {
        director()->replaceScene(scene);
    } else {
        director()->runWithScene(scene);
    }
    frame();
    return play();
}

// Null without a play screen or when its logic is of another type, so callers can test one
// pointer.
DropPiece::GameLogic* PlayFlowTest::logic() {
    return play() ? dynamic_cast<DropPiece::GameLogic*>(play()->getGameLogic()) : nullptr;
}

// Tests the condition before each frame and once more after the last, so a condition that already
// holds costs no frame and a limit of 0 still gets one test. The limit counts 1/60 s per frame,
// not real time: 8 seconds are about 480 frames.
bool PlayFlowTest::advanceUntil(const std::function<bool()>& done, float limit) {
    for (float t = 0; t < limit; t += 1.0f / 60) {
        if (done()) return true;
        frame();
    }
    return done();
}

bool PlayFlowTest::waitUntilPlaying(float limit) {
    return advanceUntil([] { return logic() && logic()->isPlaying; }, limit);
}

// Also true when there are no rules or the game has ended, so a last move does not wait out the
// limit.
bool PlayFlowTest::waitUntilIdle(float limit) {
    return advanceUntil([] { return isReadyForShot(logic()); }, limit);
}

// Needs a running game: the rules are used without a null test.
engine::Vec2 PlayFlowTest::cellPoint(int row, int col) const {
    return wellPoint(logic(), row, col);
}

void PlayFlowTest::tapColumn(int col) {
    tapAt(cellPoint(5, col));
}

void PlayFlowTest::shootColumn(int col) {
    tapColumn(col);
    // EXPECT rather than ASSERT, so a move that does not settle is reported and the test carries
    // on.
    EXPECT_TRUE(waitUntilIdle()) << "the move into column " << col << " did not settle";
}

void PlayFlowTest::tapAt(const engine::Vec2& point) {
    director()->getEventDispatcher()->tap(point);
}

void PlayFlowTest::pressBack() {
    director()->getEventDispatcher()->keyReleased(engine::EventKeyboard::KeyCode::KEY_BACK);
}

std::string PlayFlowTest::board() {
    return logic() ? logic()->dumpBoard() : "(no rules)";
}

void PlayFlowTest::writeSaveGame(const engine::ValueMap& map) const {
    ASSERT_TRUE(
        engine::FileUtils::getInstance()->writeValueMapToFile(map, PlayScene::getSaveGamePath()));
}

// Builds the map a saved game holds from a board drawn as text, without writing it; openRestored()
// does that.
engine::ValueMap PlayFlowTest::savedGame(int gameIndex, int stageIndex,
                                         const std::vector<std::string>& rows, int shootType,
                                         int nextType, int numType, const engine::ValueMap& extra) {
    // Rows that cannot be parsed fail the test but still give a map, with an empty piece list.
    std::optional<DropPiece::Rules::Board> parsed = DropPiece::Rules::parseBoard(rows);
    EXPECT_TRUE(parsed.has_value());
    engine::ValueVector pieces;
    if (parsed) {
        for (int row = 0; row < parsed->rows(); ++row) {
            for (int col = 0; col < parsed->columns(); ++col) {
                const DropPiece::Rules::Slot& slot = parsed->at(row, col);
                // Only occupied slots are listed, each with its own position: a lone piece in row
                // 1, column 2 gives one entry with row 1 and col 2.
                if (slot.isEmpty()) continue;
                engine::ValueMap piece;
                piece["type"] = slot.type;
                piece["type2"] = slot.type2;
                piece["row"] = row;
                piece["col"] = col;
                pieces.emplace_back(std::move(piece));
            }
        }
    }
    engine::ValueMap map;
    map[PlayScene::KEY_GAME_ID] = 8;
    map[PlayScene::KEY_GAME_INDEX] = gameIndex;
    map[PlayScene::KEY_STAGE_INDEX] = stageIndex;
    map[PlayScene::KEY_SCORE_POINT] = 0;
    map["usePieceList"] = std::move(pieces);
    map["numType"] = numType;
    map["addRows"] = 2;
    map["shootPieceType"] = shootType;
    map["nextShootPieceType"] = nextType;
    // Copied last so that a test can replace any default: an `extra` with addRows 3 overrides the
    // 2 above.
    for (const auto& [key, value] : extra) map[key] = value;
    return map;
}

// The save must be on disk before createScene() runs. Unlike openPlay(), this leaves PlayScene's
// static game and stage fields as they were.
PlayScene* PlayFlowTest::openRestored(const engine::ValueMap& map) {
    writeSaveGame(map);
    engine::Scene* scene = PlayScene::createScene();
    if (!scene) return nullptr;
    if (director()->getRunningScene()) {
        director()->replaceScene(scene);
    } else {
        director()->runWithScene(scene);
    }
    frame();
    return play();
}

bool PlayFlowTest::telopShows(const std::string& name) {
    engine::Sprite* telop = play() ? play()->getTelop() : nullptr;
    if (!telop || !telop->isVisible()) return false;
    // Compares the frame objects themselves, which is stricter than samePicture().
    return telop->getSpriteFrame() ==
           engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
}

int PlayFlowTest::bestColumn() {
    // The qualified name is needed, since the member of the same name hides the free function
    // here.
    return flowtest::bestColumn(logic());
}

}  // namespace flowtest
