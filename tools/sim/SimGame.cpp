// The bot's game loop over the play screen.
#include "tools/sim/SimGame.h"

#include <algorithm>
#include <ctime>

#include <nlohmann/json.hpp>
#include "Classes/play/PlayScene.h"

#include "Classes/puzzle/GameLogic.h"
#include "Classes/puzzle/rules/PieceTypes.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/scene/Scene.h"

namespace {

constexpr float FRAME = 1.0f / 60;
// Longest wait for the start sequence, a move to settle or a swap to finish.
constexpr int START_LIMIT_FRAMES = 10 * 60;
constexpr int SETTLE_LIMIT_FRAMES = 20 * 60;
constexpr int SWAP_LIMIT_FRAMES = 2 * 60;

double cpuNow() {
    timespec ts{};
    // The game's own thread: games may run side by side.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

engine::Director* director() {
    return engine::Director::getInstance();
}

DropPiece::GameLogic* rules() {
    return Replay::currentRules();
}

bool isOver() {
    DropPiece::GameLogic* logic = rules();
    return !logic || !logic->isPlaying;
}

// Steps frames one by one until `done` holds or the game ends; false when the limit passed.
template <class Done>
bool stepUntil(Done done, int limitFrames) {
    for (int i = 0; i < limitFrames; ++i) {
        if (isOver() || done()) return true;
        director()->advance(FRAME);
    }
    return isOver() || done();
}

// Nothing in flight, no erase or settling running, and a piece in the shooter.
bool isStill() {
    DropPiece::GameLogic* logic = rules();
    return logic && !logic->isShotFlying() && !logic->isBoardBusy() &&
           logic->getShootPiece() != nullptr;
}

bool swapDone(int expectedShooter) {
    DropPiece::GameLogic* logic = rules();
    return logic->getShootPiece() && logic->getNextShootPiece() &&
           logic->getShootPiece()->type == expectedShooter &&
           logic->getShootPiece()->getNumberOfRunningActions() == 0 &&
           logic->getNextShootPiece()->getNumberOfRunningActions() == 0;
}

engine::Vec2 columnPoint(DropPiece::GameLogic* logic, int col) {
    // The middle of the well: far from the cat (drag) and from the item bar below.
    return logic->getPlayArea()->convertToWorldSpace(logic->getPointPiece(5, col));
}

}  // namespace

HeadlessGame::Config SimGame::environmentConfig(float designHeight, bool echoErrors) {
    HeadlessGame::Config config = HeadlessGame::playConfig(designHeight, "droppiece-sim");
    config.engine.drawing = false;
    config.engine.echoErrors = echoErrors;
    // Long runs repeat the same few lines; keep a bounded sample.
    config.engine.maxErrors = 1000;
    // One language for every run: banners and titles are then the same whatever the locale.
    config.language = "en";
    return config;
}

SimGame::Result SimGame::play(HeadlessGame& environment, const Setup& setup) {
    Result result;
    result.setup = setup;
    const double cpuStart = cpuNow();
    environment.resetForGame();

    Replay::Recorder recorder;
    Replay plain;
    plain.seed = setup.seed;
    plain.gameIndex = setup.gameIndex;
    plain.stageIndex = setup.stageIndex;
    const uint64_t startFrame = director()->getTotalFrames();
    engine::Scene* scene = setup.record
                               ? recorder.startGame(setup.gameIndex, setup.stageIndex, setup.seed)
                               : plain.createPlayScene();
    auto frames = [&] { return static_cast<int64_t>(director()->getTotalFrames() - startFrame); };
    auto finish = [&](const std::string& fallbackReason, int64_t playStart) {
        std::optional<Replay::Outcome> outcome = Replay::captureOutcome(frames());
        result.outcome = outcome ? *outcome : Replay::Outcome{};
        if (result.outcome.reason.empty() || playStart < 0) result.outcome.reason = fallbackReason;
        if (DropPiece::GameLogic* logic = rules()) {
            result.rowsAdded = std::max(0, logic->getAddRows() - logic->getStage().initRows);
        }
        if (playStart >= 0) result.playSeconds = (frames() - playStart) / 60.0;
        result.virtualSeconds = frames() / 60.0;
        if (setup.record) {
            recorder.stop();
            Replay replay = recorder.getReplay();
            replay.outcome = result.outcome;
            result.replay = std::move(replay);
        }
        environment.resetForGame();
        result.cpuSeconds = cpuNow() - cpuStart;
        return result;
    };
    if (!scene) return finish("error", -1);
    director()->runWithScene(scene);

    // The start sequence: moves count once the banner is gone and the board has slid in.
    for (int i = 0; i < START_LIMIT_FRAMES && !(rules() && rules()->isPlaying); ++i) {
        director()->advance(FRAME);
    }
    DropPiece::GameLogic* logic = rules();
    if (!logic || !logic->isPlaying) return finish("error", -1);
    const int64_t playStart = frames();
    const int64_t playLimit = playStart + static_cast<int64_t>(setup.maxPlaySec * 60);
    const int thinkFrames = static_cast<int>(setup.thinkSec * 60 + 0.5f);
    Bot bot(setup.strength, logic->getStage(), static_cast<uint64_t>(setup.seed) * 2654435761u + 1);
    bot.setMistakeRate(setup.mistakeRate);
    auto* events = director()->getEventDispatcher();

    while (!isOver() && frames() < playLimit) {
        if (!stepUntil(isStill, SETTLE_LIMIT_FRAMES)) break;
        if (isOver()) break;
        for (int i = 0; i < thinkFrames && !isOver(); ++i) director()->advance(FRAME);
        if (isOver() || !isStill()) continue;

        Bot::View view;
        view.board = logic->getBoardData();
        view.shootType = logic->getShootPiece()->type;
        view.nextType = logic->getNextShootPiece() ? logic->getNextShootPiece()->type
                                                   : DropPiece::Rules::PIECE_TYPE_NONE;
        view.numType = logic->getNumType();
        const Bot::Decision decision = bot.decide(view);

        if (decision.swap) {
            engine::Node* button = PlayScene::getCurrentScene()->getButton1();
            if (button && button->getParent()) {
                const int expected = view.nextType;
                events->tap(button->getParent()->convertToWorldSpace(button->getPosition()));
                ++result.swaps;
                stepUntil([expected] { return swapDone(expected); }, SWAP_LIMIT_FRAMES);
                if (isOver()) break;
            }
        }
        if (!isStill()) continue;
        events->tap(columnPoint(logic, decision.col));
        ++result.shots;
        director()->advance(FRAME);
    }
    return finish(isOver() ? "error" : "timeout", playStart);
}

std::string SimGame::MoveState::toJsonLine() const {
    nlohmann::json line = {{"move", move},
                           {"frame", frame},
                           {"score", score},
                           {"chain", chain},
                           {"erased", allEraseCount},
                           {"rows", rows},
                           {"shooter", shooter},
                           {"next", next},
                           {"queue", queue},
                           {"playing", playing},
                           {"board", board}};
    return line.dump();
}

namespace {

SimGame::MoveState moveState(DropPiece::GameLogic& logic, int move, int64_t frame) {
    SimGame::MoveState state;
    state.move = move;
    state.frame = frame;
    state.score = logic.scorePoint;
    state.chain = logic.getContinueEraseCount();
    state.allEraseCount = logic.getAllEraseCount();
    state.rows = logic.getAddRows();
    state.shooter =
        logic.getShootPiece() ? logic.getShootPiece()->type : DropPiece::Rules::PIECE_TYPE_NONE;
    state.next = logic.getNextShootPiece() ? logic.getNextShootPiece()->type
                                           : DropPiece::Rules::PIECE_TYPE_NONE;
    state.queue = logic.getNextShootTypes();
    state.playing = logic.isPlaying;
    const std::string text = logic.dumpBoard();
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        state.board.push_back(text.substr(start, end - start));
    }
    return state;
}

}  // namespace

std::optional<Replay::Outcome> SimGame::playBack(HeadlessGame& environment, const Replay& replay,
                                                 const Trace* trace) {
    if (!trace) return environment.playBack(replay);
    int moves = 0;
    bool inMove = false;
    return environment.playBack(replay, [&](int64_t frames) {
        DropPiece::GameLogic* logic = rules();
        if (!logic) return true;
        // A move runs from the shot's launch until the well is still with a piece in the
        // shooter again, or until the game ends during it.
        if (logic->isShotFlying()) inMove = true;
        if (inMove && (!logic->isPlaying || isStill())) {
            inMove = false;
            ++moves;
            if (trace->onMove) trace->onMove(moveState(*logic, moves, frames));
            if (trace->stopAfterMove > 0 && moves >= trace->stopAfterMove) return false;
        }
        return true;
    });
}
