// A damaged saved game must never stop the player: the play screen comes up playing (restored or
// fresh), the bad file is gone, and a refused file is reported by its name.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Classes/play/PlayScene.h"
#include "Mutations.h"
#include "engine/io/FileUtils.h"
#include "engine/io/PropertyList.h"
#include "tests/flows/PlayFlowFixture.h"

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

class SavedGameRobustnessTest : public flowtest::PlayFlowTest {
  protected:
    // A stage of the time-attack mode part-way through: a few rows, a score, a shooter's column.
    ValueMap gameInProgress() {
        return savedGame(2, 3, {"0101", "1010", "2.3."}, 1, 0, 4,
                         {{"common.scorePoint", Value(1234)},
                          {"mShootPieceCol", Value(3)},
                          {"continueEraseCount", Value(2)},
                          {"addTime", Value(1.5)},
                          {"addTimeMinusSec", Value(0.25f)}});
    }

    // Writes `bytes` as the saved game, opens the play screen as the launch would, and checks
    // that a game comes up and the file is gone. Returns true when the file was refused.
    bool openFrom(const std::string& bytes) {
        {
            std::ofstream out(PlayScene::getSaveGamePath(), std::ios::binary);
            out << bytes;
        }
        PlayScene::gameId = 8;
        PlayScene::gameIndex = 0;
        PlayScene::stageIndex = 0;
        clearErrors();
        engine::Scene* scene = PlayScene::createScene();
        EXPECT_NE(scene, nullptr);
        if (!scene) return true;
        if (director()->getRunningScene()) {
            director()->replaceScene(scene);
        } else {
            director()->runWithScene(scene);
        }
        frame();
        EXPECT_NE(play(), nullptr);
        EXPECT_NE(logic(), nullptr) << "the screen came up without rules"
                                    << (errors().empty() ? "" : ": " + errors().front());
        EXPECT_TRUE(waitUntilPlaying()) << "the game did not start";
        EXPECT_FALSE(PlayScene::isSaveGame()) << "the file is still there";
        // Play a move so a restored well is used, not only drawn.
        if (logic() && logic()->isPlaying) tapColumn(bestColumn() < 0 ? 0 : bestColumn());
        advance(0.1f);
        for (const std::string& line : errors()) {
            if (line.find(PlayScene::getSaveGamePath()) != std::string::npos &&
                line.find("starting fresh") != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    bool namesTheFile() const {
        for (const std::string& line : errors()) {
            if (line.find(PlayScene::SAVE_GAME_FILE) != std::string::npos) return true;
        }
        return false;
    }
};

TEST_F(SavedGameRobustnessTest, DamagedBytes) {
    writeSaveGame(gameInProgress());
    const std::string seed =
        engine::FileUtils::getInstance()->getStringFromFile(PlayScene::getSaveGamePath());
    ASSERT_FALSE(seed.empty());
    ASSERT_FALSE(openFrom(seed)) << "the intact file is refused";
    ASSERT_NE(logic(), nullptr);
    EXPECT_GE(logic()->scorePoint, 1234) << "the score is not the saved one";
    EXPECT_EQ(logic()->getGameIndex(), 2);

    size_t refused = 0;
    for (const robustness::Mutation& m :
         robustness::mutate(seed, robustness::Syntax::XML_PLIST, 21, 40)) {
        SCOPED_TRACE(m.name);
        bool wasRefused = openFrom(m.bytes);
        if (wasRefused) ++refused;
        if (m.surelyInvalid) {
            EXPECT_TRUE(wasRefused) << "a damaged file was restored";
        }
        if (wasRefused) {
            EXPECT_TRUE(namesTheFile());
        }
    }
    EXPECT_GT(refused, 10u);
}

TEST_F(SavedGameRobustnessTest, WrongValues) {
    const ValueMap good = gameInProgress();
    const std::vector<Value> odd = {Value(),
                                    Value("x"),
                                    Value(-1),
                                    Value(2147483647),
                                    Value(-2147483647 - 1),
                                    Value(1e300),
                                    Value(ValueVector{Value(1)}),
                                    Value(ValueMap{{"a", Value(1)}})};
    for (const auto& [key, original] : good) {
        for (size_t k = 0; k <= odd.size(); ++k) {
            ValueMap map = good;
            // The last variant drops the key.
            if (k == odd.size()) {
                map.erase(key);
            } else {
                map[key] = odd[k];
            }
            SCOPED_TRACE(key + " variant " + std::to_string(k));
            writeSaveGame(map);
            openFrom(
                engine::FileUtils::getInstance()->getStringFromFile(PlayScene::getSaveGamePath()));
        }
    }

    // Pieces off the well, on the same cell, of unknown kinds, or not pieces at all.
    const std::vector<ValueMap> pieces = {
        {{"type", Value(1)}, {"row", Value(100)}, {"col", Value(1)}},
        {{"type", Value(1)}, {"row", Value(9)}, {"col", Value(-3)}},
        {{"type", Value(1)}, {"row", Value(9)}, {"col", Value(8)}},
        {{"type", Value(1)}, {"row", Value(2147483647)}, {"col", Value(2147483647)}},
        {{"type", Value(99999)}, {"row", Value(9)}, {"col", Value(0)}},
        {{"type", Value(-99999)}, {"row", Value(9)}, {"col", Value(1)}},
        {{"type", Value(1)}, {"type2", Value(-5)}, {"row", Value(9)}, {"col", Value(2)}},
        {{"type", Value(1)}, {"type2", Value(99999)}, {"row", Value(9)}, {"col", Value(3)}},
        {{"type", Value(1)}, {"row", Value(9)}, {"col", Value(4)}},
        {{"type", Value(1)}, {"row", Value(9)}, {"col", Value(4)}},
        {},
    };
    for (size_t p = 0; p < pieces.size(); ++p) {
        SCOPED_TRACE("piece " + std::to_string(p));
        ValueMap map = good;
        ValueVector list = map["usePieceList"].asValueVector();
        list.emplace_back(pieces[p]);
        list.emplace_back(Value("not a piece"));
        map["usePieceList"] = Value(list);
        writeSaveGame(map);
        openFrom(engine::FileUtils::getInstance()->getStringFromFile(PlayScene::getSaveGamePath()));
    }
}

}  // namespace
