// What the rules engine needs of the screen it plays on: the layout's named nodes, a layer to
// schedule and draw on, the saved game to restore, group moves, and the end-of-game hand-over.
// The play screen implements it; tests implement it over a small node tree.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Value.h"

namespace engine {
class FiniteTimeAction;
class Node;
}  // namespace engine

// What a finished game hands to the progress records and the result screen.
struct GameResult {
    int gameIndex = -1;
    int stageIndex = 0;
    int scorePoint = 0;
    int stars = 0;
    bool cleared = false;
    // Rows added beyond the starting rows.
    int lines = 0;
    std::vector<int> starLifeRewards;
    std::string highScoreKey;
    // "complete" or "failed".
    std::string reason;
};

class PlayHost {
  public:
    virtual ~PlayHost() = default;

    // The play layer: the rules schedule their timer and delayed steps on it and draw rising
    // digits and messages into it.
    virtual engine::Node* getPlayLayer() = 0;
    // The layout node bound under one of the play layout's member names, or nullptr.
    virtual engine::Node* getMember(const std::string& name) const = 0;
    // Forgets a member (the rules removed its node for good).
    virtual void clearMember(const std::string& name) = 0;
    template <class T>
    T* member(const std::string& name) const {
        return dynamic_cast<T*>(getMember(name));
    }

    // The saved game read when the screen was built; empty for a fresh game.
    virtual engine::ValueMap& getRestoreGame() = 0;
    // Set when the screen was opened with a transition: the start sequence waits
    // START_DELAY_SECONDS more.
    static constexpr float START_DELAY_SECONDS = 0.5f;
    virtual bool isStartDelay() const = 0;
    virtual void setStartDelay(bool delay) = 0;

    // The 0.1-second repeat timer the rules schedule on the play layer calls this; the screen
    // forwards it to the rules engine's onRepeatTimer.
    virtual void onRepeatTimer(float dt) = 0;
    // A game ended (before its banner).
    virtual void onGameOver() = 0;

    // Removes leftTree, rightTree, backBlack, background and telop, in this order.
    virtual void freeResources();
    // Runs `action` on the play layer after `delay` seconds.
    virtual void runActionDelayed(engine::FiniteTimeAction* action, float delay);
    // Moves node i to points[i] in durations[i] seconds; `callback` runs once, after the slowest
    // node (the last of equally slow ones). Ease 2 bounce-out, 3 elastic-out, 4 ease-in then a
    // small jump, any other a plain move.
    virtual void runActionMoveAnimeWithImtesPointsDurations(const std::vector<engine::Node*>& nodes,
                                                            const std::vector<engine::Vec2>& points,
                                                            const std::vector<float>& durations,
                                                            std::function<void()> callback,
                                                            int easeType);
    void runActionMoveAnimeWithImtesPointsDuration(const std::vector<engine::Node*>& nodes,
                                                   const std::vector<engine::Vec2>& points,
                                                   float duration, std::function<void()> callback);
    void runActionMoveAnimeWithImtesPointsDuration(const std::vector<engine::Node*>& nodes,
                                                   const engine::Vec2& point, float duration,
                                                   std::function<void()> callback);

    // End of a game, after its banner: the recording step (best scores, clears, stars, opening
    // the next stage; the tutorial goes back to the top screen instead). Logged here; the play
    // screen writes the records.
    virtual void onRecordGameResult(const GameResult& result);
    // Two seconds after the recording step, once the pieces are freed: the result screen.
    // Logged here; the play screen shows it.
    virtual void onShowGameResult(const GameResult& result);
    // The debug check's report (a system message box on the device).
    virtual void showMessageBox(const std::string& title, const std::string& message);
};
