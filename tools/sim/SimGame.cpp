// The bot's game loop over the play screen.
#include "tools/sim/SimGame.h"

#include <algorithm>
#include <ctime>

#include "Classes/play/PlayScene.h"
#include "Classes/puzzle/GameLogic.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "tools/sim/SimEnvironment.h"

namespace {

constexpr float FRAME = 1.0f / 60;
// Longest wait for the start sequence, a move to settle or a swap to finish.
constexpr int START_LIMIT_FRAMES = 10 * 60;
constexpr int SETTLE_LIMIT_FRAMES = 20 * 60;
constexpr int SWAP_LIMIT_FRAMES = 2 * 60;

double cpuNow() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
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
    return logic && !logic->isShooting && !logic->isBusy && logic->shootPiece != nullptr;
}

bool swapDone(int expectedShooter) {
    DropPiece::GameLogic* logic = rules();
    return logic->shootPiece && logic->mNextShootPiece &&
           logic->shootPiece->type == expectedShooter &&
           logic->shootPiece->getNumberOfRunningActions() == 0 &&
           logic->mNextShootPiece->getNumberOfRunningActions() == 0;
}

engine::Vec2 columnPoint(DropPiece::GameLogic* logic, int col) {
    // The middle of the well: far from the cat (drag) and from the item bar below.
    return logic->getPlayArea()->convertToWorldSpace(logic->getPointPiece(5, col));
}

}  // namespace

SimGame::Result SimGame::play(SimEnvironment& environment, const Setup& setup) {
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
            result.rowsAdded = std::max(0, logic->addRows - logic->stage.initRows);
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
    Bot bot(setup.strength, logic->stage, static_cast<uint64_t>(setup.seed) * 2654435761u + 1);
    auto* events = director()->getEventDispatcher();

    while (!isOver() && frames() < playLimit) {
        if (!stepUntil(isStill, SETTLE_LIMIT_FRAMES)) break;
        if (isOver()) break;
        for (int i = 0; i < thinkFrames && !isOver(); ++i) director()->advance(FRAME);
        if (isOver() || !isStill()) continue;

        Bot::View view;
        view.board = logic->getBoardData();
        view.shootType = logic->shootPiece->type;
        view.nextType = logic->mNextShootPiece ? logic->mNextShootPiece->type
                                               : DropPiece::Rules::PIECE_TYPE_NONE;
        view.numType = logic->numType;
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

std::optional<Replay::Outcome> SimGame::playBack(SimEnvironment& environment,
                                                 const Replay& replay) {
    environment.resetForGame();
    Replay::Player player;
    engine::Scene* scene = player.startGame(replay);
    if (!scene) {
        environment.resetForGame();
        return std::nullopt;
    }
    director()->runWithScene(scene);
    int64_t last = replay.touches.empty() ? 0 : replay.touches.back().frame;
    if (replay.outcome) last = std::max(last, replay.outcome->frames);
    const int64_t limit = last + 120 * 60;
    while (!player.isFinished() && player.framesSinceStart() < limit) director()->advance(FRAME);
    std::optional<Replay::Outcome> outcome = player.getOutcome();
    if (!outcome) outcome = Replay::captureOutcome(player.framesSinceStart());
    player.stop();
    environment.resetForGame();
    return outcome;
}
