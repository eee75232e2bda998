// The parameters of one stage of the drop-piece puzzle, built from its stage number: the size of
// the well, piece types, when rows rise, goals, stars, score units and the special and sleeping
// pieces that appear.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace DropPiece::GameConst {

// Looks a text key up in the string table; an empty function keeps the keys as they are.
using TextLookup = std::function<std::string(const std::string&)>;

struct TutorialStep {
    std::string text;
    int row = 0;
    int col = 0;
    bool operator==(const TutorialStep&) const = default;
};

struct GameStage {
    // Untranslated keys of the default texts.
    static const char* const DEFAULT_TITLE;
    static const char* const DEFAULT_DESCRIPTION;

    std::string title;
    std::string description;
    int pieceGroupNo = 20;
    int numType = 4;
    float pieceScale = 2.0f;
    float descriptionFontSize = 13.0f;
    std::vector<std::pair<int, int>> numTypeSchedule;  // (rows added, piece types)
    bool isRising = true;
    int timeLimitSec = 0;
    int columns = 8;
    int rows = 10;  // the engine adds one hidden row below these
    int initRows = 3;
    float addRowSec = 8.0f;
    std::vector<std::pair<int, float>> addRowSecSchedule;  // (rows added, seconds)
    std::vector<std::wstring> initBoard;
    std::wstring shootSequence;
    int dropsPerRow = 0;
    float refillDelaySec = 1.0f;
    float speedUpSec = 30.0f;
    float reserved1 = 0.2f;
    int refillPieces = 24;
    int goalScore = 10000;
    int goalRows = 0;
    bool continueAfterGoal = true;
    int goalErase = 0;
    std::vector<int> starScores{300, 5000, 10000};
    std::vector<int> starLifeRewards{0, 1, 1};
    int pointBombScore = 99999;
    std::vector<int> pointBombTypes{-4};
    std::vector<std::vector<int>> eraseSizeBombs{{99, -10}, {98, -4}, {97, -6}};
    std::vector<std::vector<int>> playAreaBombs;  // (rows added, special types...)
    std::vector<std::vector<int>> icesByRows;     // (rows added, pieces put to sleep)
    std::vector<std::vector<int>> icesByScore;    // (score, pieces put to sleep)
    int continueEraseBombCount = 99;
    std::vector<int> continueEraseBombTypes{-3};
    std::vector<int> ownItemTypes{-10, -7, -5, -8};
    int bombGaugeCount = 0;
    std::vector<int> bombGaugeTypes;
    bool showStats = false;
    int scoreUnit = 150;
    int chainScoreUnit = 150;
    int allClearBonus = 1500;
    bool reserved2 = false;
    float jumpHeight = 4.0f;
    std::vector<TutorialStep> tutorialSteps;
    int scoreDigits = 8;
    float mewIntervalSec = 1.5f;
    float mewShowSec = 0.5f;
    bool mewSound = false;
    float warningSec = 5.0f;
    int warningLines = 3;

    // The default record, its texts untranslated.
    GameStage();
    // The default record with its texts looked up.
    explicit GameStage(const TextLookup& lookup);
    // The record of a stage number (101-105, 201-205, 301-305, 0); any other number gives the
    // default values with an empty title and description. Texts go through `lookup`;
    // `under4InchDevice` moves the tutorial's second pointer to fit the short screen.
    explicit GameStage(int stageNo, const TextLookup& lookup = {}, bool under4InchDevice = false);

    bool operator==(const GameStage&) const = default;
};

}  // namespace DropPiece::GameConst
