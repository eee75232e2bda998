// The rules engine the play screen holds and drives: the calling interface (a fixed list of
// virtual operations), the score and its display, and the presentation helpers the rules use
// (telop banner, particles, rising score digits, messages).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Classes/puzzle/PlayHost.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/Value.h"
#include "engine/base/Vector.h"

namespace engine {
class FiniteTimeAction;
class Node;
class ParticleSystemQuad;
class Sprite;
}  // namespace engine

class Piece;

class GameLogicBase : public engine::Ref {
  public:
    // How the rules describe one stage to the menus, the pre-play, pause and result screens.
    struct StageInfo {
        std::string title;
        std::string description;
        // Font size of the description on the pre-play screen, used when above 0.
        float descriptionFontSize = 0;
        int gameId = 0;
        int gameIndex = -1;
        int stageIndex = 0;
        bool isOpen = false;
        bool isTimeAttack = false;
        std::string totalScoreKey;
        std::string highScoreKey;
        std::vector<int> starScores;
        bool isEmpty = true;
    };

    explicit GameLogicBase(PlayHost* scene);
    ~GameLogicBase() override;

    // --- The calling interface, in its fixed order ---------------------------------------------
    virtual void setup() = 0;
    // Sets isPlaying and starts the repeat timer.
    virtual void start();
    virtual void pause();
    virtual void resume();
    // Touches in the play screen's coordinates.
    virtual void onTouchDown(const engine::Vec2& point);
    virtual void onTouchMove(const engine::Vec2& point);
    virtual void onTouchUp(const engine::Vec2& point);
    virtual void onDebug();
    virtual void onUndo();
    virtual void onHint();
    virtual void onMenu();
    virtual void onButton1();
    // Adds the game in progress to `map` (nothing in the base).
    virtual void save(engine::ValueMap& map);
    // Shows scorePoint on the layout's pointLabel, when bound.
    virtual void updateScorePoint();
    virtual std::string getHighScoreKey() = 0;
    virtual void onRepeatTimer(float dt);
    virtual void startRepeatTimer() = 0;
    virtual void stopRepeatTimer() = 0;
    virtual engine::Sprite* getTelopSprite() = 0;
    virtual void updateGame(double now);
    // scorePoint += points, the label, then rising digits from scorePointAnimePos unless it
    // is (0, 0).
    virtual void addScorePoint(int points, const std::string& digitImageFormat);
    // The digits of `points` rise and fade from `at` (world coordinates), least significant
    // rightmost; nothing for points <= 0, and nothing when nothing is drawn (a headless run).
    virtual void addScorePointAnime(int points, const engine::Vec2& at,
                                    const std::string& digitImageFormat);
    // A red text with a yellow outline rises and fades from `at` (when anything is drawn).
    virtual void messageAnime(const std::string& text, const engine::Vec2& at);
    // An image (with `value` drawn on it when >= 0) rises and fades from `at` (when anything is
    // drawn).
    virtual void imageNumAnime(const std::string& imageName, const engine::Vec2& at, int value);
    // Stops the piece's actions and returns a 45-degree turn with a shrink to 0 over `duration`.
    virtual engine::FiniteTimeAction* pieceEraseAction(Piece* piece, float duration);
    // Fall time of `rows` rows: `unit` for one row or less, else sqrt(unit * rows * 0.6).
    virtual float calcPieceDownSec(float unit, int rows);
    // count * unit plus (size - 3)^2 * unit for every group of more than 3.
    virtual int calcScorePoint(int count, const std::vector<std::vector<Piece*>>& groups, int unit);
    // count * unit plus (count - 3)^2 * unit when count > 3.
    virtual int calcScorePoint(int count, int unit);

    // --- Presentation helpers ------------------------------------------------------------------
    // Shows the banner `imageName` on the telop sprite, then calls `onDone`.
    void telop(const std::string& imageName, const std::function<void()>& onDone);
    void telopStop(const std::string& imageName, const std::function<void()>& onDone);
    // A self-removing particle system at `at` in `parent` (scale times the anchor's scale when
    // an anchor is given); nullptr when the file cannot be read, and when nothing is drawn (a
    // headless run).
    engine::ParticleSystemQuad* addParticle(engine::Node* parent, engine::Sprite* anchor,
                                            const char* particleFile, int z, float scale,
                                            const engine::Vec2& at);
    // The same at the anchor's position, or at the centre of the play area without an anchor.
    engine::ParticleSystemQuad* addParticle(engine::Node* parent, engine::Sprite* anchor,
                                            const char* particleFile, int z, float scale);
    // The same on the play area.
    engine::ParticleSystemQuad* addParticle(engine::Sprite* anchor, const char* particleFile, int z,
                                            float scale);
    // The two particles of an erased piece, on the play area.
    void addEraseParticle(engine::Sprite* anchor, float scale);
    // False in a run that draws nothing (the simulator, server-side checks): effects that only
    // show something and leave nothing behind are not made then.
    static bool isDrawing();
    // The union of the pieces' drawn rectangles; the zero rectangle for none.
    static engine::Rect calcBounds(const engine::Vector<Piece*>& pieces);

    // The node the rules draw the well into ("playArea", or its small-screen twin).
    virtual engine::Node* getPlayArea() const;

    bool isPlaying = false;
    int scorePoint = 0;
    engine::Vec2 scorePointAnimePos;
    float telopDelay = 0.5f;
    // The screen whose layout nodes the rules draw into; not owned.
    PlayHost* playScene = nullptr;
};
