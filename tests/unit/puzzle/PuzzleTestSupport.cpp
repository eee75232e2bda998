// The headless play screen, blank art and clock of the puzzle tests.
#include "PuzzleTestSupport.h"

#include <cstdlib>
#include <fstream>

#include "Classes/puzzle/rules/BoardText.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/ui/Label.h"

namespace puzzletest {

namespace {

// Builds the surroundings in which the puzzle rules run without a window. PuzzleEnvironment comes
// first: it starts the engine, seeds the random numbers, copies image files into the writable
// folder and registers blank frames. TestHost then builds the named nodes and runs their scene,
// and createLogic makes a GameLogic that reaches those nodes through the host. The remaining
// helpers turn a board into text lines, place a board from text, and move the logic on in virtual
// time.
std::string sourceDir() {
    const char* root = std::getenv("DP_SOURCE_DIR");
    // getenv gives null for an unset variable, and a std::string must not be built from null, so
    // the working directory stands in.
    return root ? root : ".";
}

void addFrame(const std::string& name, int w, int h) {
    engine::Texture2D* texture = engine::Texture2D::create(w, h);
    engine::SpriteFrameCache::getInstance()->addSpriteFrame(engine::SpriteFrame::create(texture),
                                                            name);
}

engine::Sprite* blankSprite(int w, int h) {
    return engine::Sprite::createWithTexture(engine::Texture2D::create(w, h));
}

}  // namespace

void installBlankArt() {
    // The numbers run from 01 to 12 because the name holds type + 1: type 0 draws block20_01 and
    // type 11 draws block20_12. A higher type has no frame, which the tests for missing images
    // rely on.
    for (int i = 1; i <= 12; ++i) addFrame(engine::formatString("block20_%02d", i), 40, 40);
    for (const char* name :
         {"block_sp_colorchange", "block_sp_line_horizontal", "block_sp_line_vertical",
          "block_sp_bomb1", "block_sp_bomb2", "block_sp_colorbomb", "block_obstacle_01",
          "block_goal", "block20_sleeping", "block20_mew_mouse", "tutorial_point"}) {
        addFrame(name, 40, 40);
    }
    for (int d = 0; d <= 9; ++d) {
        addFrame(engine::formatString("drop_num_score_%d", d), 10, 14);
        addFrame(engine::formatString("drop_num_lv_%d", d), 10, 14);
    }
    for (const char* lang : {"en", "ja"}) {
        for (const char* base : {"telop_start_", "telop_complete_", "telop_failed_",
                                 "block20_mew_text_", "telopmini_clearbonus_"}) {
            // Five bases in two languages make ten frames, such as telop_start_en.
            addFrame(std::string(base) + lang, 200, 60);
        }
    }
    for (const char* name : {"star_on", "bg_common01_wall_block", "drop_icon_mode_endless",
                             "drop_icon_mode_relax", "drop_bg_item", "drop_icon_item_number"}) {
        addFrame(name, 20, 20);
    }
}

LogRecorder::LogRecorder() {
    // The sink holds this recorder's address, so the recorder must stay where it is and give the
    // old sink back before it dies. Nested recorders have to end in reverse order, as local
    // variables do.
    mPrevious = engine::setLogSink(
        [this](engine::LogLevel, const std::string& text) { lines.push_back(text); });
}

LogRecorder::~LogRecorder() {
    engine::setLogSink(mPrevious);
}

bool LogRecorder::contains(const std::string& text) const {
    for (const std::string& line : lines) {
        // A part of a line is enough for a match, but text that spans two logged lines is not
        // found.
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

namespace {

engine::HeadlessEngine::Config puzzleConfig() {
    engine::HeadlessEngine::Config config;
    config.writablePrefix = "puzzle_tests";
    config.captureErrors = false;
    return config;
}

}  // namespace

PuzzleEnvironment::PuzzleEnvironment(long seed) : mEngine(puzzleConfig()) {
    engine::seedRandom(seed);
    // mEngine is built in the initializer list, so its writable folder can be used here.
    const std::filesystem::path images = mEngine.writableDir() / "images";
    std::filesystem::create_directories(images);
    const std::filesystem::path blank = sourceDir() + "/tests/unit/puzzle/fixtures/blank.png";
    // These pictures are asked for by file name, not by frame name, so they need real files on the
    // search path.
    for (const std::string& name :
         {std::string("block1_bomb2.png"), std::string("block_sp_line_diagonal.png")}) {
        // This form of copy_file throws if the source is missing or the target exists. A wrong
        // DP_SOURCE_DIR therefore stops the test here, and the folder must not hold these images
        // from an earlier run.
        std::filesystem::copy_file(blank, images / name);
    }
    for (int d = 0; d <= 9; ++d) {
        std::filesystem::copy_file(blank, images / engine::formatString("num_medium_%d.png", d));
    }
    engine::FileUtils::getInstance()->addSearchPath(images.string());
    installBlankArt();
}

TestHost::TestHost() {
    mScene = engine::Scene::create();
    mRoot = engine::Node::create();
    mRoot->setContentSize(engine::Size(320, 480));
    mLayer = engine::Layer::create();
    mScene->addChild(mRoot.get());
    mScene->addChild(mLayer.get());

    engine::Node* playArea = engine::Node::create();
    // With cells of 40 units this holds 8 columns and 10 rows. The well's eleventh row lies below
    // the area.
    playArea->setContentSize(engine::Size(320, 400));
    playArea->setPosition(0, 40);
    add(playArea, "playArea");

    engine::Node* chara = blankSprite(40, 40);
    add(chara, "chara");
    engine::Node* button1 = engine::Node::create();
    button1->setContentSize(engine::Size(46, 46));
    button1->setPosition(290, 460);
    add(button1, "button1");
    engine::Node* arrow = engine::Node::create();
    add(arrow, "gaugeArrow");

    engine::Sprite* telop = blankSprite(200, 60);
    telop->setPosition(160, 240);
    telop->setVisible(false);
    add(telop, "telop");
    engine::LayerColor* black = engine::LayerColor::create(engine::Color4B(0, 0, 0, 128), 320, 480);
    black->setVisible(false);
    add(black, "backBlack");

    engine::Node* alert = engine::Node::create();
    add(alert, "bgAlert");
    alert->addChild(blankSprite(320, 480));

    add(engine::LayerColor::create(engine::Color4B(0, 0, 0, 255), 200, 10), "gaugeBack");
    add(engine::LayerColor::create(engine::Color4B(255, 255, 255, 255), 200, 10), "gauge");
    for (const char* name : {"scoreParent", "timeParent", "ownItemsParent"}) {
        engine::Node* node = engine::Node::create();
        node->setContentSize(engine::Size(100, 20));
        add(node, name);
    }
    for (const char* name : {"star1", "star2", "star3", "modeIcon"}) add(blankSprite(20, 20), name);
    add(blankSprite(100, 10), "bombGauge");
    engine::Node* wall = engine::Node::create();
    wall->setContentSize(engine::Size(40, 40));
    add(wall, "blockWallParent");
    engine::Sprite* message = blankSprite(200, 60);
    message->setVisible(false);
    message->addChild(engine::Label::createWithSystemFont("", "DejaVu Sans", 12));
    add(message, "tutorialMessage");
    add(engine::Label::createWithSystemFont("", "DejaVu Sans", 12), "pointLabel");

    engine::Director::getInstance()->runWithScene(mScene.get());
    // One frame is stepped at once, so a test starts after the loop has run with this scene.
    engine::Director::getInstance()->step(1.0f / 60);
}

TestHost::~TestHost() {
    if (mLayer) mLayer->stopAllActions();
    // Released by hand because logic is declared before the nodes and the member map, and members
    // die in reverse order. Left to itself, the logic would outlive the map that getMember reads.
    logic = nullptr;
}

void TestHost::add(engine::Node* node, const std::string& name, engine::Node* parent) {
    (parent ? parent : mRoot.get())->addChild(node);
    // The map keeps its own reference, so a member outlives its removal from the parent until
    // clearMember or the end of the host. A second node under the same name replaces the first.
    mMembers[name] = node;
}

engine::Node* TestHost::getMember(const std::string& name) const {
    auto it = mMembers.find(name);
    return it == mMembers.end() ? nullptr : it->second.get();
}

DropPiece::GameLogic* TestHost::createLogic(int gameIndex, int stageIndex) {
    // adopt takes over the reference that comes with new instead of adding one. A second call
    // replaces the earlier logic, so pointers returned before must not be used after it.
    logic = engine::RefPtr<DropPiece::GameLogic>::adopt(
        new DropPiece::GameLogic(this, gameIndex, stageIndex));
    if (!restoreGame.empty())
        logic->scorePoint = engine::valueAt(restoreGame, "common.scorePoint").asInt();
    logic->updateScorePoint();
    logic->setup();
    return logic.get();
}

engine::Vec2 TestHost::cellToScene(int row, int col) const {
    engine::Node* area = getMember("playArea");
    // getPointPiece answers in the coordinates of playArea, hence the conversion. createLogic must
    // have run, since logic is used without a null check.
    return area->convertToWorldSpace(logic->getPointPiece(row, col));
}

std::vector<std::string> dumpLines(const DropPiece::GameLogic& logic) {
    std::vector<std::string> lines;
    std::string text = logic.dumpBoard();
    size_t start = 0;
    // Each line ends at its line feed: "ab\ncd\n" gives "ab" and "cd". Text after the last line
    // feed would be left out.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

void setBoard(DropPiece::GameLogic& logic, const std::vector<std::string>& bottomRows) {
    auto parsed =
        DropPiece::Rules::parseBoard(bottomRows, logic.getColumns(), logic.getRows(), "test board");
    // Text that does not parse leaves the board as it was, so the test goes on with the old
    // pieces.
    if (parsed) logic.placeBoard(*parsed);
}

void startAndPlay(PuzzleEnvironment& env, DropPiece::GameLogic& logic) {
    logic.start();
    // The two seconds are virtual: frames are stepped by the manual clock without real waiting.
    env.advance(2.0);
}

}  // namespace puzzletest
