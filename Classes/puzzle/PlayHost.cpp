// The parts of the play screen's role that every host shares: group moves, delayed steps, the
// removal of the decor at the end, and the end-of-game hooks as other hosts than the play screen
// keep them.
#include "Classes/puzzle/PlayHost.h"

#include <cstddef>

#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"

// Gives hosts the common behaviour of a play screen: removing decor, running delayed steps on the
// play layer, moving groups of nodes and logging the end of a game. The layer and the named nodes
// come from the subclass through getPlayLayer and getMember, and a null one is skipped. Both
// single-duration moves fill vectors and hand over to the version with a duration per node, which
// hangs the callback on one node's action. freeResources also clears each member, so that later
// lookups need not meet a removed node.
void PlayHost::freeResources() {
    for (const char* name : {"leftTree", "rightTree", "backBlack", "background", "telop"}) {
        if (engine::Node* node = getMember(name)) {
            node->removeFromParentAndCleanup(true);
            clearMember(name);
        }
    }
}

void PlayHost::runActionDelayed(engine::FiniteTimeAction* action, float delay) {
    engine::Node* layer = getPlayLayer();
    // Without a layer or an action nothing is scheduled or logged, so a callback inside the action
    // never runs.
    if (!layer || !action) return;
    layer->runAction(engine::Sequence::create(engine::DelayTime::create(delay), action));
}

void PlayHost::runActionMoveAnimeWithImtesPointsDurations(const std::vector<engine::Node*>& nodes,
                                                          const std::vector<engine::Vec2>& points,
                                                          const std::vector<float>& durations,
                                                          std::function<void()> callback,
                                                          int easeType) {
    // With no nodes there is no action to carry the callback, so it runs here, before this call
    // returns. Callers must cope with both an immediate and a later callback.
    if (nodes.empty()) {
        if (callback) callback();
        return;
    }
    size_t slowest = 0;
    for (size_t i = 0; i < nodes.size() && i < durations.size(); ++i) {
        // The >= lets a later node win a tie: durations 0.2, 0.5, 0.5 move slowest from 0 to 1 to
        // 2.
        if (durations[i] >= durations[slowest]) slowest = i;
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (i >= points.size() || i >= durations.size()) {
            engine::logError("group move: %zu nodes but %zu points and %zu durations", nodes.size(),
                             points.size(), durations.size());
            break;
        }
        engine::Node* node = nodes[i];
        const engine::Vec2 p = points[i];
        const float d = durations[i];
        engine::FiniteTimeAction* move = nullptr;
        switch (easeType) {
            case 2:
                move = engine::EaseBounceOut::create(engine::MoveTo::create(d, p));
                break;
            case 3:
                move = engine::EaseElasticOut::create(engine::MoveTo::create(d, p));
                break;
            case 4:
                // The time is split 60 to 40: with d = 1 the node eases in for 0.6 seconds, then
                // hops for 0.4 seconds and lands on p again. The hop's height is computed now,
                // while the node is still at its start, so it is 15% of the whole way: 30 for a
                // move of 200. Measured after the first part, the distance would be 0.
                move = engine::Sequence::create(
                    engine::EaseIn::create(engine::MoveTo::create(0.6f * d, p), 2.5f),
                    engine::JumpTo::create(0.4f * d, p, 0.15f * node->getPosition().distance(p),
                                           1));
                break;
            default:
                move = engine::MoveTo::create(d, p);
                break;
        }
        if (callback && i == slowest) {
            // Wrapping the finished move, whichever ease built it, keeps the callback behind its
            // last step, including the hop of case 4.
            move = engine::Sequence::create(move, engine::CallFunc::create(callback));
        }
        node->runAction(move);
    }
}

void PlayHost::runActionMoveAnimeWithImtesPointsDuration(const std::vector<engine::Node*>& nodes,
                                                         const std::vector<engine::Vec2>& points,
                                                         float duration,
                                                         std::function<void()> callback) {
    // Sizing the vector by nodes gives every node a duration; ease 1 has no case above and so
    // means the plain move.
    runActionMoveAnimeWithImtesPointsDurations(
        nodes, points, std::vector<float>(nodes.size(), duration), std::move(callback), 1);
}

void PlayHost::runActionMoveAnimeWithImtesPointsDuration(const std::vector<engine::Node*>& nodes,
                                                         const engine::Vec2& point, float duration,
                                                         std::function<void()> callback) {
    runActionMoveAnimeWithImtesPointsDurations(
        nodes, std::vector<engine::Vec2>(nodes.size(), point),
        std::vector<float>(nodes.size(), duration), std::move(callback), 1);
}

void PlayHost::onRecordGameResult(const GameResult& result) {
    // The play screen writes the records; other hosts (tests, the simulator) log the outcome.
    engine::logInfo("game over: mode %d stage %d score %d stars %d cleared %d lines %d (%s)",
                    result.gameIndex, result.stageIndex, result.scorePoint, result.stars,
                    result.cleared ? 1 : 0, result.lines, result.reason.c_str());
}

void PlayHost::onShowGameResult(const GameResult& result) {
    // The play screen shows the result screen; other hosts log it.
    engine::logInfo("result of mode %d stage %d", result.gameIndex, result.stageIndex);
}

void PlayHost::showMessageBox(const std::string& title, const std::string& message) {
    engine::logInfo("%s %s", title.c_str(), message.c_str());
}
