// Games played one after another in one process, as on the desktop: every picture a game asks
// for must be found in every game, however the caches were cleared between scenes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"
#include "tests/flows/PlayFlowFixture.h"

namespace flowtest {
namespace {

class FourGamesFlowTest : public PlayFlowTest {
  protected:
    void SetUp() override {
        PlayFlowTest::SetUp();
        // Only the game's own loading: no frame held on its behalf, no blank stand-in.
        engine::SpriteFrameCache::destroyInstance();
        engine::TextureCache::destroyInstance();
        clearErrors();
    }
};

TEST_F(FourGamesFlowTest, FourTutorialGamesInARowFindEveryPicture) {
    PlayScene* current = openPlay(-1, 0);
    for (int game = 1; game <= 4; ++game) {
        SCOPED_TRACE("game " + std::to_string(game));
        ASSERT_NE(current, nullptr);
        ASSERT_TRUE(waitUntilPlaying());
        // The tutorial to its end: its pointer, erases with score digits, the idle "Mew!"
        // bubble, the all-clear banner; then the title, and the next game on a fresh screen.
        for (int move = 0; move < 80 && logic()->isPlaying; ++move) {
            int col = bestColumn();
            if (col >= 0) shootColumn(col);
        }
        ASSERT_TRUE(advanceUntil([] { return !logic()->isPlaying; }, 70.0f));
        ASSERT_TRUE(advanceUntil([&] { return play() != current; }, 8.0f));
        current = openPlay(-1, 0);
        std::vector<std::string> missing;
        for (const std::string& line : errors()) {
            if (line.find("is not loaded") != std::string::npos) missing.push_back(line);
        }
        EXPECT_THAT(missing, testing::IsEmpty());
        clearErrors();
    }
}

}  // namespace
}  // namespace flowtest
