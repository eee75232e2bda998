// A headless stand-in for the play screen: the named layout nodes the rules draw into, blank art
// under the names the rules ask for, a manual clock and a fixed seed.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Classes/puzzle/GameLogic.h"
#include "Classes/puzzle/PlayHost.h"
#include "Classes/shell/MyHelpers.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Director.h"
#include "engine/headless/HeadlessEngine.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace puzzletest {

// Registers blank sprite frames (and image files) for every picture the rules ask for.
void installBlankArt();

// Collects the lines logged while it lives.
class LogRecorder {
  public:
    LogRecorder();
    ~LogRecorder();
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;
    bool contains(const std::string& text) const;
    std::vector<std::string> lines;

  private:
    engine::LogSink mPrevious;
};

// The play screen's role over a small node tree: a layout root holding the named members (with
// the geometry of the 320 x 480 design) and the play layer above it, in a running scene.
class TestHost : public PlayHost {
  public:
    TestHost();
    ~TestHost() override;

    engine::Node* getPlayLayer() override { return mLayer.get(); }
    engine::Node* getMember(const std::string& name) const override;
    void clearMember(const std::string& name) override { mMembers.erase(name); }
    engine::ValueMap& getRestoreGame() override { return restoreGame; }
    bool isStartDelay() const override { return startDelay; }
    void setStartDelay(bool delay) override { startDelay = delay; }
    void onRepeatTimer(float dt) override {
        if (logic) logic->onRepeatTimer(dt);
    }
    void onGameOver() override { ++gameOverCalls; }
    void onRecordGameResult(const GameResult& result) override { recorded.push_back(result); }
    void onShowGameResult(const GameResult& result) override { shown.push_back(result); }
    void showMessageBox(const std::string& title, const std::string&) override {
        messageTitles.push_back(title);
    }

    // Builds the rules engine for (mode, stage), as the play screen does, and sets it up.
    DropPiece::GameLogic* createLogic(int gameIndex, int stageIndex);
    // Scene coordinates of the centre of a cell.
    engine::Vec2 cellToScene(int row, int col) const;

    engine::RefPtr<DropPiece::GameLogic> logic;
    engine::ValueMap restoreGame;
    bool startDelay = false;
    int gameOverCalls = 0;
    std::vector<GameResult> recorded;
    std::vector<GameResult> shown;
    std::vector<std::string> messageTitles;

  private:
    void add(engine::Node* node, const std::string& name, engine::Node* parent = nullptr);

    engine::RefPtr<engine::Scene> mScene;
    engine::RefPtr<engine::Node> mRoot;
    engine::RefPtr<engine::Layer> mLayer;
    std::map<std::string, engine::RefPtr<engine::Node>> mMembers;
};

// The headless engine (manual clock, fresh director, private writable folder) with blank art and
// a fixed seed for each test.
class PuzzleEnvironment {
  public:
    explicit PuzzleEnvironment(long seed = 12345);
    // Steps the frame loop in virtual time.
    void advance(double seconds) { mEngine.advance(seconds); }

  private:
    engine::HeadlessEngine mEngine;
};

// Rows of a board dump, top row first, without their line ends.
std::vector<std::string> dumpLines(const DropPiece::GameLogic& logic);

// Places pieces on an emptied well from ASCII rows (bottom row last), for tests that need a
// particular board. Characters as in Rules::parseBoard.
void setBoard(DropPiece::GameLogic& logic, const std::vector<std::string>& bottomRows);

// The logic played from a fresh setup to the moment play begins.
void startAndPlay(PuzzleEnvironment& env, DropPiece::GameLogic& logic);

}  // namespace puzzletest
