// Saved games: whatever the file holds, the play screen comes up playing (restored or fresh) and
// the file is gone.
#include <filesystem>
#include <vector>

#include "Classes/play/PlayScene.h"
#include "Classes/play/PlayScenePictures.h"
#include "Classes/puzzle/GameLogicBase.h"
#include "Classes/shell/GameOptions.h"
#include "Classes/shell/MyHelpers.h"
#include "engine/base/Clock.h"
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/io/KeyValueStore.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/RecordingAudioEngine.h"
#include "fuzz/FuzzSupport.h"

namespace {
// Feeds each input to the play screen as its saved-game file and checks that a game is running
// afterwards. The setup runs once and its clock, paths, options and frames serve every later
// input, because the singletons outlive a run. Each run then writes the file, creates the scene
// and steps the director until the game logic reports that it is playing.
engine::ManualClock gClock;

void setUpGame() {
    static bool done = false;
    if (done) return;
    done = true;
    fuzz::setUp();
    engine::Clock::setCurrent(&gClock);
    auto* files = engine::FileUtils::getInstance();
    files->setResourceRoot(DP_SOURCE_DIR "/resources");
    files->setSearchPaths({"Published-iOS"});
    files->setSearchResolutionsOrder({"resources-iphone"});
    files->setWritablePath(fuzz::scratchDir());
    engine::KeyValueStore::getInstance()->open(fuzz::scratchDir() + "store.sqlite");
    GameOptions::getInstance()->load();
    engine::AudioEngine::setInstance(std::make_unique<engine::RecordingAudioEngine>());
    // Static, so these references hold the loaded frames for the life of the process; the setup
    // does not load them again.
    static std::vector<engine::RefPtr<engine::SpriteFrame>> frames;
    PlayScenePictures::loadFrames(frames);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpGame();
    // Seeded for each input, so the rand48 family gives the same numbers for the same bytes
    // whatever ran before.
    srand48(1);
    fuzz::writeScratch(PlayScene::SAVE_GAME_FILE, fuzz::bytesOf(data, size));
    PlayScene::gameId = 8;
    PlayScene::gameIndex = 0;
    PlayScene::stageIndex = 0;
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = PlayScene::createScene();
    FUZZ_CHECK(scene != nullptr, "no play screen");
    // The first input finds no running scene; a later one may have to replace the scene its
    // predecessor left.
    if (director->getRunningScene()) {
        director->replaceScene(scene);
    } else {
        director->runWithScene(scene);
    }
    PlayScene* play = nullptr;
    // At most 300 steps of 1/60 s, five seconds of game time; the scene is looked up after each
    // step, as it may not be there yet.
    for (int frame = 0; frame < 300; ++frame) {
        director->advance(1.0f / 60);
        play = PlayScene::getCurrentScene();
        if (play && play->getGameLogic() && play->getGameLogic()->isPlaying) break;
    }
    FUZZ_CHECK(play && play->getGameLogic(), "the screen came up without rules");
    FUZZ_CHECK(play->getGameLogic()->isPlaying, "the game did not start");
    FUZZ_CHECK(!PlayScene::isSaveGame(), "the saved game is still there");
    MyHelpers::cancelPopupLayer();
    fuzz::takeErrorCount();
    return 0;
}
