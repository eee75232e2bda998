// A recorded game: the random seed, the mode and stage, the design size, and every touch with the
// frame of virtual time (1/60 s, counted from the moment the play screen was built, less any hold
// of its start) at which it was delivered; optionally the outcome it led to. A Recorder writes one
// while a game is played (by a person in the window or by the simulator's bot), a Player feeds one
// back through the event dispatcher, so that the real play screen and rules play the same game
// again.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"

namespace engine {
class EventListenerTouchOneByOne;
class Scene;
}  // namespace engine

namespace DropPiece {
class GameLogic;
}

class Replay {
  public:
    // Written into every file; files of another version are refused.
    static constexpr int FORMAT_VERSION = 1;
    static constexpr const char* FORMAT_NAME = "droppiece-replay";
    // Touches and outcomes are counted in frames of 1/60 s.
    static constexpr int FRAMES_PER_SECOND = 60;

    enum class Phase { DOWN, MOVE, UP, CANCEL };

    struct Touch {
        // Frames of 1/60 s completed since the play screen was built when the touch arrived.
        int64_t frame = 0;
        Phase phase = Phase::DOWN;
        int id = 0;
        // Design points.
        engine::Vec2 point;
        bool operator==(const Touch&) const = default;
    };

    // How the game ended, as the play screen showed it.
    struct Outcome {
        // "complete" or "failed" (the banner shown); "" while the game still runs.
        std::string reason;
        bool cleared = false;
        int score = 0;
        int stars = 0;
        // Rows added, the starting rows included.
        int addRows = 0;
        int allEraseCount = 0;
        // Frames from the building of the play screen to the end of the game.
        int64_t frames = 0;
        // The well at the end, one line per row (BoardText characters).
        std::vector<std::string> board;
        bool operator==(const Outcome&) const = default;
    };

    long seed = 1;
    int gameIndex = 0;
    int stageIndex = 0;
    engine::Size design{320, 568};
    std::vector<Touch> touches;
    std::optional<Outcome> outcome;

    // JSON text of the replay (stable key order, one touch per line).
    std::string toJson() const;
    // Parses a replay; bad input logs an error naming `source` and what is wrong, and gives
    // nullopt.
    static std::optional<Replay> fromJson(const std::string& text, const std::string& source);
    bool save(const std::string& path) const;
    static std::optional<Replay> load(const std::string& path);

    static const char* phaseName(Phase phase);
    static std::optional<Phase> phaseOfName(const std::string& name);

    // Starts this replay's game: seeds the random numbers with `seed`, selects the mode and stage
    // for the play screen and builds it (PlayScene::createScene). The caller runs or replaces the
    // scene before the next frame; frame 0 is the frame after this call.
    engine::Scene* createPlayScene() const;

    // The outcome of the current play screen's game so far (reason "" while it still runs);
    // nullopt without a play screen or rules.
    static std::optional<Outcome> captureOutcome(int64_t frames);
    // The rules of the current play screen, or null.
    static DropPiece::GameLogic* currentRules();

    // Records the touches of one game (below).
    class Recorder;
    // Plays a replay back (below).
    class Player;

    // The differences between an expected and an actual outcome, one line each; empty when they
    // are the same.
    static std::vector<std::string> compareOutcomes(const Outcome& expected, const Outcome& actual);
};

// Records the touches of one game. Watches the game from a per-frame update and fills the
// outcome when it ends; touches after that are not recorded.
class Replay::Recorder {
  public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Starts recording a game of (gameIndex, stageIndex) with `seed` and returns its play
    // screen (see createPlayScene), or null when it could not be built.
    engine::Scene* startGame(int gameIndex, int stageIndex, long seed);
    // Starts recording the play screen built in this frame, whose rules were seeded with `seed`
    // (startGame without building it).
    void attach(int gameIndex, int stageIndex, long seed);
    // The game's start was held back by `frames` (a screen opened with a transition): the
    // replay counts from that much later, so that it gives the same game on a screen built
    // without the hold, as the playback builds it. Touches recorded so far move with it.
    void holdStart(int64_t frames);
    // Stops listening; what was recorded stays.
    void stop();
    // Takes the outcome now when the game has ended but the per-frame watch has not seen it yet
    // (the screen goes in the frame it ended), and stops.
    void finish();
    bool isRecording() const { return mRecording; }
    bool isFinished() const { return mReplay.outcome.has_value(); }
    // Called once, when the recorded game ends (e.g. to write the file at once).
    void setOnFinished(std::function<void(const Replay&)> callback) {
        mOnFinished = std::move(callback);
    }
    const Replay& getReplay() const { return mReplay; }

  private:
    void record(Phase phase, int id, const engine::Vec2& point);
    void watch();
    int64_t framesSinceStart() const;

    Replay mReplay;
    engine::RefPtr<engine::EventListenerTouchOneByOne> mListener;
    uint64_t mStartFrame = 0;
    bool mRecording = false;
    bool mSawPlaying = false;
    std::function<void(const Replay&)> mOnFinished;
};

// Plays the touches of a replay back through the director's event dispatcher, each in the
// frame it was recorded in, and captures the outcome when the game ends.
class Replay::Player {
  public:
    Player() = default;
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Builds the replay's play screen (see createPlayScene) and schedules the touches; null
    // when the screen could not be built. A design size other than the replay's is logged:
    // the touches would land elsewhere.
    engine::Scene* startGame(const Replay& replay);
    void stop();
    // Every touch has been delivered.
    bool isDone() const { return mStarted && mNext >= mReplay.touches.size(); }
    // The game ended; getOutcome() holds how.
    bool isFinished() const { return mOutcome.has_value() && !mOutcome->reason.empty(); }
    const std::optional<Outcome>& getOutcome() const { return mOutcome; }
    // Called once, when the game ends.
    void setOnFinished(std::function<void(const Outcome&)> callback) {
        mOnFinished = std::move(callback);
    }
    // Frames since the play screen was built.
    int64_t framesSinceStart() const;

  private:
    void update();

    Replay mReplay;
    size_t mNext = 0;
    uint64_t mStartFrame = 0;
    bool mStarted = false;
    bool mSawPlaying = false;
    std::optional<Outcome> mOutcome;
    std::function<void(const Outcome&)> mOnFinished;
};
