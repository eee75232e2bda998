// The desktop host without a display: the command line, the resource folder, the input mapping
// and the first scene's stage choice.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Classes/play/PlayScene.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "host/desktop/app/DesktopInput.h"
#include "host/desktop/app/GameLaunch.h"
#include "host/desktop/app/LaunchOptions.h"
#include "host/desktop/app/ResourceRoot.h"
#include "host/desktop/app/Screenshot.h"

using namespace engine;

// One LaunchOptions object serves all the parses, so this also checks that each parse starts from
// the defaults: after "--show menu" opened directly, "--lang en --stats" must not.
TEST(LaunchOptions, ParsesValidCommandLines) {
    LaunchOptions o;
    std::string error;
    // ASSERT and not EXPECT, because the fields say nothing once the parse has failed.
    ASSERT_EQ(LaunchOptions::parse({}, o, error), LaunchOptions::ParseResult::RUN);
    // -1 stands for no game mode chosen, while the stage falls back to index 0.
    EXPECT_EQ(o.gameIndex, -1);
    EXPECT_EQ(o.stageIndex, 0);
    EXPECT_FALSE(o.opensDirectly()) << "a plain start goes through the splash";

    // Straight into a stage (or a check picture, a recording, a widget) instead of the splash.
    for (const std::vector<std::string>& direct : {std::vector<std::string>{"--mode", "endless"},
                                                   {"--stage", "1"},
                                                   {"--check-scene"},
                                                   {"--record", "r.json"},
                                                   {"--replay", "r.json"},
                                                   {"--show", "menu"}}) {
        ASSERT_EQ(LaunchOptions::parse(direct, o, error), LaunchOptions::ParseResult::RUN)
            << direct[0];
        EXPECT_TRUE(o.opensDirectly()) << direct[0];
    }
    // Language and statistics change how the game runs but not where it starts.
    ASSERT_EQ(LaunchOptions::parse({"--lang", "en", "--stats"}, o, error),
              LaunchOptions::ParseResult::RUN);
    EXPECT_FALSE(o.opensDirectly());

    ASSERT_EQ(LaunchOptions::parse(
                  {"--mode", "relax", "--stage", "5", "--lang", "ja", "--size", "640x1136",
                   "--stats", "--screenshot", "out.png", "--after", "1.5", "--virtual-time"},
                  o, error),
              LaunchOptions::ParseResult::RUN)
        << error;
    // "relax" is index 2. Stages are counted from 1 on the command line and from 0 inside, so
    // "--stage 5" becomes 4.
    EXPECT_EQ(o.gameIndex, 2);
    EXPECT_EQ(o.stageIndex, 4);
    EXPECT_EQ(o.lang, "ja");
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 1136);
    EXPECT_TRUE(o.stats);
    EXPECT_EQ(o.screenshotPath, "out.png");
    EXPECT_FLOAT_EQ(o.screenshotAfter, 1.5f);
    EXPECT_TRUE(o.virtualTime);

    // The remaining mode names. "tutorial" gives -1, the same index as a command line without any
    // mode.
    for (const auto& [mode, index] :
         {std::pair{"timeattack", 0}, {"endless", 1}, {"tutorial", -1}}) {
        ASSERT_EQ(LaunchOptions::parse({"--mode", mode}, o, error),
                  LaunchOptions::ParseResult::RUN);
        EXPECT_EQ(o.gameIndex, index) << mode;
    }
    // Help wins even when a valid option stands before it.
    EXPECT_EQ(LaunchOptions::parse({"--stats", "--help"}, o, error),
              LaunchOptions::ParseResult::HELP);
}

// Together with the accepted "--stage 5" above, the rows fix the stage range at 1 to 5. Numbers
// must be used up to their last character, so "2x" fails, and "--after" has no meaning without
// "--screenshot".
TEST(LaunchOptions, RejectsBadValuesWithAMessage) {
    const std::vector<std::vector<std::string>> bad = {
        {"--mode", "arcade"},
        {"--mode"},
        {"--stage", "0"},
        {"--stage", "6"},
        {"--stage", "2x"},
        {"--mode", "tutorial", "--stage", "2"},
        {"--lang", "fr"},
        {"--size", "640"},
        {"--size", "0x480"},
        {"--size", "640x-1"},
        {"--size", "99999x480"},
        {"--after", "1"},
        {"--screenshot", "a.png", "--after", "soon"},
        {"--screenshot", "a.png", "--after", "-1"},
        {"--frobnicate"},
        {"--show", "popups"},
        {"--show"},
        {"--record"},
        {"--record", "a.json", "--replay", "b.json"},
        // A replay plays its own stage.
        {"--replay", "b.json", "--mode", "endless"},
    };
    for (const auto& args : bad) {
        LaunchOptions o;
        // A marker that no row asks for. "640x-1" has a good width and a bad height, yet the width
        // must still be 123 afterwards, so parse may write its result only once the whole line is
        // accepted.
        o.width = 123;  // untouched on error
        std::string error;
        // Names the failing row in the messages, since the loop would otherwise not show which one
        // it was.
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_EQ(LaunchOptions::parse(args, o, error), LaunchOptions::ParseResult::ERROR)
            << joined;
        EXPECT_FALSE(error.empty()) << joined;
        EXPECT_EQ(o.width, 123) << joined;
    }
}

// In virtual time only frames count, 60 to the second: a delay of 1 is not due at frame 59 even
// after 100 real seconds, and is due at frame 60 after none.
TEST(Screenshot, DueAfterTheRightFrameOrTime) {
    Screenshot virtualRun("a.png", 1, true);
    EXPECT_FALSE(virtualRun.isDue(59, 100));
    EXPECT_TRUE(virtualRun.isDue(60, 0));
    // A delay of zero still waits for the first frame to be counted.
    Screenshot immediately("a.png", 0, true);
    EXPECT_FALSE(immediately.isDue(0, 0));
    EXPECT_TRUE(immediately.isDue(1, 0));
    // In real time only the clock counts: 1000 frames at 0.49 s are too early, while 2 frames at
    // exactly 0.5 s are enough.
    Screenshot realRun("a.png", 0.5f, false);
    EXPECT_FALSE(realRun.isDue(1000, 0.49));
    EXPECT_TRUE(realRun.isDue(2, 0.5));
}

namespace {

// A scene with one layer that records what reaches it.
class InputFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* director = Director::getInstance();
        // The director is a singleton shared by all tests in the process, so whatever an earlier
        // one left must go before the sizes are set.
        director->reset();
        // 640x1136 window, 320x568 design: 2 pixels a point.
        director->setFrameSize(640, 1136);
        director->setDesignResolutionSize(320, 568, ResolutionPolicy::SHOW_ALL);
        Scene* scene = Scene::create();
        Layer* layer = Layer::create();
        scene->addChild(layer);
        auto* touches = EventListenerTouchOneByOne::create();
        touches->onTouchBegan = [this](Touch* t, Event*) {
            log.push_back("down " + pointText(t->getLocation()));
            // Returning true claims the touch, so its moves and its end come to this listener too.
            return true;
        };
        touches->onTouchMoved = [this](Touch* t, Event*) {
            log.push_back("move " + pointText(t->getLocation()));
        };
        touches->onTouchEnded = [this](Touch* t, Event*) {
            log.push_back("up " + pointText(t->getLocation()));
        };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, layer);
        auto* keys = EventListenerKeyboard::create();
        keys->onKeyPressed = [this](EventKeyboard::KeyCode code, Event*) {
            // Other key codes leave no entry, so the log shows only what was mapped to the back
            // key.
            if (code == EventKeyboard::KeyCode::KEY_BACK) log.push_back("back");
        };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, layer);
        director->runWithScene(scene);
        // One frame with no time passing, so the scene has been through the loop before a test
        // sends input.
        director->step(0);
    }
    // The listeners capture this fixture, which gtest destroys right after TearDown, so the
    // director has to let go of them here.
    void TearDown() override { Director::getInstance()->reset(); }

    // The cast drops fractions, so the tests use positions that come out as whole design points.
    static std::string pointText(Vec2 p) {
        return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
    }
    // SDL_Event is a union and motion and button events lay out their fields differently, so only
    // the member that matches the type is filled. `which` names the mouse; SDL_TOUCH_MOUSEID marks
    // events SDL makes up from a touch.
    static SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.which = which;
        } else {
            e.button.x = x;
            e.button.y = y;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.which = which;
        }
        return e;
    }
    // SDL sets a non-zero repeat on the key-down events it sends while a key is held.
    static SDL_Event key(Uint32 type, SDL_Keycode code, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = code;
        e.key.repeat = repeat;
        return e;
    }

    // gtest builds a new fixture for each test, so a button or finger left down in one cannot
    // reach the next.
    DesktopInput input;
    std::vector<std::string> log;
};

// SDL counts y down from the top, the design counts it up from the bottom. The press at (100, 936)
// is 200 pixels above the bottom edge, and at 2 pixels a point that gives 50,100.
TEST_F(InputFixture, MouseDragArrivesAsOneTouchInDesignPoints) {
    EXPECT_TRUE(input.handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 100, 1136 - 200)));
    EXPECT_TRUE(input.handleEvent(mouse(SDL_MOUSEMOTION, 120, 1136 - 220)));
    EXPECT_TRUE(input.handleEvent(mouse(SDL_MOUSEBUTTONUP, 140, 1136 - 240)));
    // A move without a button held is no touch.
    EXPECT_FALSE(input.handleEvent(mouse(SDL_MOUSEMOTION, 10, 10)));
    // Mouse events a touch screen makes up are dropped: the finger events carry the touch.
    EXPECT_FALSE(input.handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID)));
    // Comparing the whole log also proves that the two refused events left no entry.
    EXPECT_EQ(log, (std::vector<std::string>{"down 50,100", "move 60,110", "up 70,120"}));
}

// Here the mouse speaks in window points: (50, 468) times 2 is pixel (100, 936), the same spot as
// in the drag test, so the design point is again 50,100.
TEST_F(InputFixture, HighDensityWindowsScalePointsToPixels) {
    // The window is 320x568 points over a 640x1136 drawable.
    input.setPixelRatio(2, 2);
    input.handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 50, 568 - 100));
    input.handleEvent(mouse(SDL_MOUSEBUTTONUP, 50, 568 - 100));
    EXPECT_EQ(log, (std::vector<std::string>{"down 50,100", "up 50,100"}));
}

// SDL gives finger positions as fractions of the window: 0.25 of 320 is 80, and half of 568 is 284
// from either edge.
TEST_F(InputFixture, FingersAreTouchesOfTheirOwn) {
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 77;
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.5f;
    EXPECT_TRUE(input.handleEvent(e));
    // The same event is sent again with only its type changed, so the finger id matches the one
    // that went down.
    e.type = SDL_FINGERUP;
    EXPECT_TRUE(input.handleEvent(e));
    // An up of a finger that never came down is ignored.
    e.tfinger.fingerId = 78;
    EXPECT_FALSE(input.handleEvent(e));
    EXPECT_EQ(log, (std::vector<std::string>{"down 80,284", "up 80,284"}));
}

TEST_F(InputFixture, EscapeAndBackspaceAreTheBackKeyOncePerPress) {
    for (SDL_Keycode code : {SDLK_ESCAPE, SDLK_BACKSPACE}) {
        EXPECT_TRUE(input.handleEvent(key(SDL_KEYDOWN, code)));
        // The repeat is still reported as handled but must not log a second "back": two keys
        // pressed once give two entries.
        EXPECT_TRUE(input.handleEvent(key(SDL_KEYDOWN, code, 1)));  // held: repeats
        EXPECT_TRUE(input.handleEvent(key(SDL_KEYUP, code)));
    }
    // An unmapped key is reported as not handled.
    EXPECT_FALSE(input.handleEvent(key(SDL_KEYDOWN, SDLK_a)));
    EXPECT_EQ(log, (std::vector<std::string>{"back", "back"}));
}

TEST(ResourceRoot, FindsTheResourceFolderAboveTheExecutable) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's folders.
    const fs::path base = fs::temp_directory_path() / ("dp-root-" + std::to_string(getpid()));
    fs::create_directories(base / "resources" / "Published-iOS");
    fs::create_directories(base / "build" / "debug" / "bin");
    // A value inherited from the shell would override the search, as the last check shows, so it
    // has to go first.
    unsetenv("DP_RESOURCE_DIR");
    // The search has to climb from bin through debug and build to the base folder, where resources
    // lies beside build.
    EXPECT_EQ(findResourceRoot((base / "build" / "debug" / "bin").string()),
              (base / "resources").string());
    // With no resource folder to find, the answer is an empty string and not an error.
    EXPECT_EQ(findResourceRoot("/"), "");
    setenv("DP_RESOURCE_DIR", "/somewhere", 1);
    // The variable wins over the real folder above this path and comes back unchanged.
    EXPECT_EQ(findResourceRoot((base / "build").string()), "/somewhere");
    // The environment belongs to the whole process, so a leftover value would reach later tests.
    unsetenv("DP_RESOURCE_DIR");
    fs::remove_all(base);
}

TEST(GameLaunch, ASavedGameResumesUnlessAnotherStageIsAskedFor) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("dp-launch-" + std::to_string(getpid()));
    fs::create_directories(dir);
    auto* files = FileUtils::getInstance();
    // Saved games go below the writable path, so this keeps the test away from a real one.
    files->setWritablePath(dir.string());
    auto parsed = [](const std::vector<std::string>& args) {
        LaunchOptions o;
        std::string error;
        // EXPECT, because ASSERT returns without a value and would not compile in a lambda that
        // returns the options.
        EXPECT_EQ(LaunchOptions::parse(args, o, error), LaunchOptions::ParseResult::RUN);
        return o;
    };
    // The saved game written below has mode index 1 and stage index 2, which is "--mode endless
    // --stage 3". That request keeps it; stage 2 or another mode drops it.
    const struct {
        std::vector<std::string> args;
        bool kept;
    } cases[] = {
        {{}, true},  // nothing asked: the game left unfinished comes back
        {{"--mode", "endless", "--stage", "3"}, true},
        {{"--mode", "endless", "--stage", "2"}, false},
        {{"--mode", "relax", "--stage", "3"}, false},
        {{"--lang", "en"}, true},
        // A recording must start fresh.
        {{"--record", (dir / "r.json").string(), "--mode", "endless", "--stage", "3"}, false},
    };
    for (const auto& c : cases) {
        // Written anew for each case, since the one before may have removed the file.
        ValueMap saved;
        saved[PlayScene::KEY_GAME_ID] = 8;
        saved[PlayScene::KEY_GAME_INDEX] = 1;
        saved[PlayScene::KEY_STAGE_INDEX] = 2;
        ASSERT_TRUE(files->writeValueMapToFile(saved, PlayScene::getSaveGamePath()));
        const LaunchOptions options = parsed(c.args);
        GameLaunch::selectStage(options);
        EXPECT_EQ(PlayScene::isSaveGame(), c.kept) << c.args.size() << " arguments";
        // These follow the command line even when the save is kept: with no arguments they are -1
        // and 0, not the saved 1 and 2.
        EXPECT_EQ(PlayScene::gameIndex, options.gameIndex);
        EXPECT_EQ(PlayScene::stageIndex, options.stageIndex);
    }
    // Comes before the path is changed, while the save path still leads into this test's folder.
    PlayScene::removeSaveGame();
    // FileUtils is a singleton that outlives the test, so it must not go on pointing at a folder
    // about to be deleted.
    files->setWritablePath("");
    fs::remove_all(dir);
}

}  // namespace
