// The stage table: every stage's values, and its texts.
#include "Classes/puzzle/rules/GameStage.h"

#include <initializer_list>

#include "Classes/puzzle/rules/TextTemplate.h"
#include "engine/base/Log.h"

namespace DropPiece::GameConst {

// Builds the complete settings of a stage from its number. Each mode has a table of the values
// that differ between its stages, and a builder that applies the common values first, then the
// mode's own, then the matching table row. The constructor starts from the defaults and tries the
// builders until one knows the number. Titles and descriptions pass through a text lookup whose
// keys are the untranslated texts, so changing a text here also changes its key.
const char* const GameStage::DEFAULT_TITLE = "無制限にプレー";
const char* const GameStage::DEFAULT_DESCRIPTION = "ピースが下まで来たらゲームオーバー";

namespace {

using IntLists = std::vector<std::vector<int>>;

// The rows of the stage tables that differ between stages of one mode.
struct TimeAttackRow {
    // The tables fill these records by position, so a field added or moved here must be added or
    // moved in every row of the table as well.
    int stageNo;
    const char* title;
    int numType;
    // Pairs in ascending order of their first number; the second continues the count that numType
    // starts, as in 2 followed by {12, 3}.
    std::vector<std::pair<int, int>> numTypeSchedule;
    int goalScore;
    // In the time attack and endless tables the second entry equals goalScore (10000 in stage
    // 101). Nothing ties the two together, so change them as a pair.
    std::vector<int> starScores;
    // Copied to both the stage's scoreUnit and its chainScoreUnit.
    int scoreUnit;
    int allClearBonus;
    // Number of erased pieces that fills the bomb gauge in awardErase; 0 would switch the gauge
    // off.
    int bombGaugeCount;
    IntLists icesByRows;
    IntLists playAreaBombs;
};

// Unlike the time attack record, this one carries the row interval, the row goal and whether play
// goes on after it, because they differ between these stages.
struct EndlessRow {
    int stageNo;
    const char* title;
    int numType;
    float addRowSec;
    std::vector<std::pair<int, float>> addRowSecSchedule;
    int goalScore;
    // Counts the starting rows too: 26 with one starting row means 25 more. 0 means no row goal.
    int goalRows;
    // When true, reaching goalRows does not end the game (see isRowGoalEnd), though the stage
    // still counts as cleared.
    bool continueAfterGoal;
    std::vector<int> starScores;
    int scoreUnit;
    int allClearBonus;
    int bombGaugeCount;
    IntLists icesByRows;
    IntLists playAreaBombs;
};

// Has no goalScore, because the builder sets it to 0 for the whole mode and the row goal decides.
// The starting rows are three here, so a goalRows of 28 stands for 25 lines.
struct RelaxRow {
    int stageNo;
    const char* title;
    int numType;
    std::vector<std::pair<int, int>> numTypeSchedule;
    int dropsPerRow;
    int goalRows;
    bool continueAfterGoal;
    std::vector<int> starScores;
    int scoreUnit;
    int allClearBonus;
    int bombGaugeCount;
    IntLists icesByRows;
    IntLists playAreaBombs;
};

// Pairs each number with 8: {18, 20} becomes {{18, 8}, {20, 8}}. Lists that need another second
// number are written out in the tables.
IntLists everyRowEight(std::initializer_list<int> rows) {
    IntLists out;
    for (int r : rows) out.push_back({r, 8});
    return out;
}

// Each entry ends in a special piece type, such as -3 for the row piece. These lists are shared,
// so an edit reaches every stage that names them. The tables copy them on first use, so no stage
// may be built before this file's globals are initialised.
const IntLists ENDLESS_BOMBS{{16, -3}, {31, -10}, {46, -7}, {61, -5}, {76, -8}};
const IntLists RELAX_BOMBS{{13, -3}, {28, -5}, {43, -8}};
const std::vector<std::pair<int, int>> RELAX_TYPES_4{{18, 5}, {33, 6}};

// The table is built on the first call and then shared by reference, so looking up a stage later
// costs only a short scan.
const std::vector<TimeAttackRow>& timeAttackRows() {
    static const std::vector<TimeAttackRow> rows{
        {101,
         "TA1-1：2cat2drop影",
         2,
         {{12, 3}},
         10000,
         {0, 10000, 15000},
         100,
         1000,
         45,
         everyRowEight({27, 29, 39, 40, 41, 42, 43}),
         {{17, -3}, {19, -10}, {21, -7}, {23, -5}, {25, -8}}},
        {102,
         "TA2-1：3cat3drop",
         3,
         {},
         20000,
         {0, 20000, 25000},
         200,
         2000,
         40,
         everyRowEight({24, 26, 36, 37, 38, 39, 40}),
         {{14, -3}, {16, -10}, {18, -7}, {20, -5}, {22, -8}}},
        {103,
         "TA3-1：4cat4drop",
         4,
         {},
         27000,
         {0, 27000, 34000},
         300,
         3000,
         35,
         everyRowEight({21, 23}),
         {{11, -3}, {13, -10}, {15, -7}, {17, -5}, {19, -8}}},
        {104,
         "TA4-1：5cat5drop",
         5,
         {},
         37000,
         {0, 37000, 40000},
         450,
         4500,
         30,
         everyRowEight({19, 21}),
         {{9, -3}, {11, -10}, {13, -7}, {15, -5}, {17, -8}}},
        {105,
         "TA5-1：6cat6drop",
         6,
         {},
         45000,
         {0, 45000, 49000},
         700,
         7000,
         25,
         everyRowEight({18, 20}),
         {{8, -3}, {10, -10}, {11, -7}, {14, -5}, {16, -8}}},
    };
    return rows;
}

const std::vector<EndlessRow>& endlessRows() {
    static const std::vector<EndlessRow> rows{
        {201,
         "EL1-1：2cat6-0.3sec",
         2,
         5.0f,
         {{6, 4.5f}, {11, 3.5f}, {16, 2.5f}, {21, 1.5f}},
         10000,
         26,
         false,
         {0, 10000, 15000},
         100,
         1000,
         52,
         {},
         {}},
        {202,
         "EL2-1:2cat4-0.1sec",
         2,
         2.0f,
         {{6, 1.0f}, {16, 0.8f}, {26, 0.6f}, {41, 0.4f}, {61, 0.3f}, {81, 0.2f}, {101, 0.1f}},
         23000,
         0,
         true,
         {0, 23000, 29000},
         50,
         500,
         52,
         {{11, 4},  {31, 8},  {51, 4},  {52, 8},  {71, 4},  {72, 8},  {73, 8},  {91, 4},
          {92, 8},  {93, 8},  {94, 8},  {111, 8}, {112, 8}, {113, 8}, {114, 8}, {115, 8},
          {131, 8}, {132, 8}, {133, 8}, {134, 8}, {135, 8}, {136, 8}, {137, 8}, {138, 8}},
         {}},
        {203,
         "EL3-1：3cat5-0.8sec",
         3,
         5.0f,
         {{6, 3.0f},
          {11, 2.0f},
          {21, 1.8f},
          {31, 1.6f},
          {41, 1.4f},
          {51, 1.2f},
          {61, 1.0f},
          {71, 0.8f},
          {81, 0.6f},
          {91, 0.4f},
          {101, 0.2f}},
         40000,
         0,
         true,
         {0, 40000, 49000},
         100,
         1000,
         38,
         {},
         ENDLESS_BOMBS},
        {204,
         "EL4-1：4cat7-0.3sec",
         4,
         7.0f,
         {{6, 6.0f},
          {11, 4.8f},
          {16, 3.8f},
          {21, 2.8f},
          {26, 2.6f},
          {31, 2.4f},
          {36, 2.2f},
          {41, 2.0f},
          {46, 1.8f},
          {51, 1.6f},
          {56, 1.4f},
          {61, 1.2f},
          {66, 1.0f},
          {71, 0.8f},
          {81, 0.6f},
          {91, 0.4f},
          {101, 0.2f},
          {111, 0.1f}},
         51000,
         0,
         true,
         {0, 51000, 56000},
         150,
         1500,
         35,
         {},
         ENDLESS_BOMBS},
        {205,
         "EL5-1：5cat8-1sec",
         5,
         8.0f,
         {{6, 7.0f},  {11, 5.6f},  {16, 5.0f},  {21, 4.8f}, {26, 4.6f}, {31, 4.4f},
          {36, 4.2f}, {41, 4.0f},  {46, 3.8f},  {51, 3.6f}, {56, 3.4f}, {61, 3.2f},
          {66, 3.0f}, {71, 2.8f},  {76, 2.6f},  {81, 2.1f}, {86, 1.6f}, {91, 1.4f},
          {96, 1.2f}, {101, 1.0f}, {106, 0.8f}, {111, 0.6f}},
         74000,
         0,
         true,
         {0, 74000, 80000},
         200,
         2000,
         28,
         {},
         ENDLESS_BOMBS},
    };
    return rows;
}

const std::vector<RelaxRow>& relaxRows() {
    static const std::vector<RelaxRow> rows{
        {301,
         "RX-1:Cat2+5drop25L",
         2,
         {{8, 3}, {18, 4}},
         5,
         28,
         false,
         {0, 10000, 15000},
         100,
         1000,
         35,
         {},
         {}},
        {302,
         "RX-2:Cat3+5drop25L",
         3,
         {{13, 4}, {23, 5}},
         5,
         28,
         false,
         {0, 20000, 22000},
         150,
         1500,
         35,
         {},
         {{8, -3}, {18, -10}}},
        {303,
         "RX-3:Cat4+5drop50L",
         4,
         RELAX_TYPES_4,
         5,
         53,
         false,
         {0, 55000, 62000},
         200,
         2000,
         40,
         {{8, 2}, {48, 4}},
         RELAX_BOMBS},
        {304,
         "RX-4:Cat4+4drop50L",
         4,
         RELAX_TYPES_4,
         4,
         53,
         false,
         {0, 72000, 76000},
         250,
         2500,
         45,
         {{8, 3}, {48, 5}},
         RELAX_BOMBS},
        {305,
         "RX-5:Cat4+3drop50L",
         4,
         RELAX_TYPES_4,
         3,
         53,
         true,
         {0, 93000, 102000},
         350,
         3500,
         50,
         {{8, 4}, {48, 6}},
         RELAX_BOMBS},
    };
    return rows;
}

// Without a lookup function the key itself is the text, so stages can be built with no string
// table.
std::string lookUp(const TextLookup& lookup, const std::string& key) {
    return lookup ? lookup(key) : key;
}

// The looked-up template filled with the stage's numbers. A translation whose placeholders do
// not fit is reported and the untranslated template is used instead.
std::string describe(const TextLookup& lookup, int stageNo, const char* key,
                     std::initializer_list<int> args) {
    std::string error;
    const std::string localized = lookUp(lookup, key);
    // The arguments fill the placeholders in order, so each template must take its numbers in the
    // order the caller lists them.
    if (auto text = DropPiece::Rules::fillIntTemplate(localized, args, &error)) return *text;
    engine::logError("string table: description of stage %d (key \"%s\"): %s", stageNo, key,
                     error.c_str());
    // If even the untranslated template does not fit the arguments, it is returned unfilled, so a
    // bad text never stops a stage from being built.
    return DropPiece::Rules::fillIntTemplate(key, args).value_or(key);
}

// The values every stage shares unless its own table says otherwise.
void applyCommonValues(GameStage& s) {
    // Must run before a builder sets its own values, because it overwrites or empties fields that
    // the builders then change, such as goalRows' companions and the award lists.
    s.columns = 8;
    s.rows = 10;
    s.pieceGroupNo = 20;
    s.pieceScale = 2.0f;
    s.isRising = true;
    s.refillPieces = 0;
    // With no erase goal, isEraseGoalEnd stays false, and only the score and row goals count.
    s.goalErase = 0;
    s.starLifeRewards = {0, 1, 1};
    s.ownItemTypes = {-10, -7, -5, -8};
    // The only entry, so a full gauge always picks -6, the bomb.
    s.bombGaugeTypes = {-6};
    // Empty type lists and a chain count of 0 turn off the size, point and chain awards in
    // awardErase, which leaves the gauge as the one award unless a builder restores them.
    s.pointBombTypes.clear();
    s.eraseSizeBombs.clear();
    s.continueEraseBombTypes.clear();
    s.continueEraseBombCount = 0;
    s.icesByScore.clear();
    s.initBoard.clear();
    s.shootSequence.clear();
    s.tutorialSteps.clear();
}

// Returns false without touching the stage when the number is not in this table, so the next
// builder starts from clean defaults.
bool buildTimeAttack(GameStage& s, int stageNo, const TextLookup& lookup) {
    for (const TimeAttackRow& row : timeAttackRows()) {
        if (row.stageNo != stageNo) continue;
        applyCommonValues(s);
        s.timeLimitSec = 60;
        s.initRows = 2;
        s.addRowSec = 0;
        s.continueAfterGoal = true;
        // No row goal: the stage is cleared by score alone, at 10000 points for stage 101.
        s.goalRows = 0;
        s.numType = row.numType;
        // The two numbers are the same throughout this mode: stage 103 has 4 types and 4 drops per
        // row.
        s.dropsPerRow = row.numType;
        s.numTypeSchedule = row.numTypeSchedule;
        s.goalScore = row.goalScore;
        s.starScores = row.starScores;
        s.scoreUnit = s.chainScoreUnit = row.scoreUnit;
        s.allClearBonus = row.allClearBonus;
        s.bombGaugeCount = row.bombGaugeCount;
        s.icesByRows = row.icesByRows;
        s.playAreaBombs = row.playAreaBombs;
        s.title = lookUp(lookup, row.title);
        // Stage 101 is the only row here with a type schedule, so its text ends in a mark meaning
        // "and up". Giving another row a schedule calls for that text too.
        s.description = describe(lookup, stageNo,
                                 stageNo == 101 ? "おしごと：超短期%d秒\n箱にゃん：%d種類〜"
                                                : "おしごと：超短期%d秒\n箱にゃん：%d種類",
                                 {s.timeLimitSec, s.numType});
        return true;
    }
    return false;
}

// Same contract as buildTimeAttack. Rows here come by time, so dropsPerRow is 0 and the interval
// comes from the table.
bool buildEndless(GameStage& s, int stageNo, const TextLookup& lookup) {
    for (const EndlessRow& row : endlessRows()) {
        if (row.stageNo != stageNo) continue;
        applyCommonValues(s);
        s.timeLimitSec = 0;
        s.initRows = 1;
        s.dropsPerRow = 0;
        s.speedUpSec = 0;
        s.numTypeSchedule.clear();
        s.numType = row.numType;
        s.addRowSec = row.addRowSec;
        s.addRowSecSchedule = row.addRowSecSchedule;
        s.goalScore = row.goalScore;
        // Only stage 201 has a row goal; either 10000 points or 26 rows clears it, and the 26th
        // row also ends the game.
        s.goalRows = row.goalRows;
        s.continueAfterGoal = row.continueAfterGoal;
        s.starScores = row.starScores;
        s.scoreUnit = s.chainScoreUnit = row.scoreUnit;
        s.allClearBonus = row.allClearBonus;
        s.bombGaugeCount = row.bombGaugeCount;
        s.icesByRows = row.icesByRows;
        s.playAreaBombs = row.playAreaBombs;
        s.title = lookUp(lookup, row.title);
        // Stage 201 shows the lines still to come: 26 - 1 = 25. The others announce unlimited play
        // and need only the type count.
        s.description =
            stageNo == 201
                ? describe(lookup, stageNo, "おしごと：体験%dライン\n箱にゃん：%d種類",
                           {s.goalRows - s.initRows, s.numType})
                : describe(lookup, stageNo, "おしごと：無制限\n箱にゃん：%d種類", {s.numType});
        return true;
    }
    return false;
}

// Rows here come by drops, so addRowSec is 0 and dropsPerRow comes from the table.
bool buildRelax(GameStage& s, int stageNo, const TextLookup& lookup) {
    for (const RelaxRow& row : relaxRows()) {
        if (row.stageNo != stageNo) continue;
        applyCommonValues(s);
        s.timeLimitSec = 0;
        s.initRows = 3;
        s.addRowSec = 0;
        // A goalScore of 0 clears a stage at once only if it has no other goal; each row here has
        // a row goal, so isCleared waits for the rows.
        s.goalScore = 0;
        s.numType = row.numType;
        s.numTypeSchedule = row.numTypeSchedule;
        s.dropsPerRow = row.dropsPerRow;
        s.goalRows = row.goalRows;
        s.continueAfterGoal = row.continueAfterGoal;
        s.starScores = row.starScores;
        s.scoreUnit = s.chainScoreUnit = row.scoreUnit;
        s.allClearBonus = row.allClearBonus;
        s.bombGaugeCount = row.bombGaugeCount;
        s.icesByRows = row.icesByRows;
        s.playAreaBombs = row.playAreaBombs;
        s.title = lookUp(lookup, row.title);
        // Stage 305 plays on after its goal, so its text says unlimited. The others show the goal
        // without the starting rows: 53 - 3 = 50 lines. Both texts carry the "and up" mark, as
        // every stage of this mode has a type schedule.
        s.description =
            stageNo == 305
                ? describe(lookup, stageNo, "おしごと：無制限\n箱にゃん：%d種類～", {s.numType})
                : describe(lookup, stageNo, "おしごと：%dライン達成\n箱にゃん：%d種類～",
                           {s.goalRows - s.initRows, s.numType});
        return true;
    }
    return false;
}

// Builds stage 0, which has no table row. The common values come first, and several of them are
// then replaced.
void buildTutorial(GameStage& s, const TextLookup& lookup, bool under4InchDevice) {
    applyCommonValues(s);
    s.numType = 3;
    s.initRows = 2;
    s.addRowSec = 0;
    s.dropsPerRow = 3;
    // Needs the column count set by the common values: 2 x 8 = 16 pieces.
    s.refillPieces = 2 * s.columns;
    s.goalRows = 6;
    s.continueAfterGoal = false;
    s.starScores = {0, 100, 200};
    // These are characters to be mapped to types, not type numbers: equal ones share a colour,
    // whichever it is. The sequence and the board use three different characters, so numType must
    // be at least 3 to keep their colours apart.
    s.shootSequence = L"１１２３";
    // The tutorial keeps the record's defaults for these, unlike the other stages.
    const GameStage defaults;
    // These lines must follow applyCommonValues, which has emptied the award lists they restore.
    s.goalScore = defaults.goalScore;
    s.eraseSizeBombs = defaults.eraseSizeBombs;
    s.pointBombScore = defaults.pointBombScore;
    s.pointBombTypes = defaults.pointBombTypes;
    s.continueEraseBombCount = defaults.continueEraseBombCount;
    s.continueEraseBombTypes = defaults.continueEraseBombTypes;
    // A count of 0 is enough to keep awardErase from giving a gauge bomb; the type list is emptied
    // to match.
    s.bombGaugeCount = 0;
    s.bombGaugeTypes.clear();
    // Each line has eight characters, one for each column.
    s.initBoard = {L"２２２２１１２２", L"２２２２２２２２", L"３３３３１１１１",
                   L"３３３３３１１１", L"３３３３３１１１", L"１１１２２２２２",
                   L"２２２２２２２２", L"１１１１１１３３"};
    // Each step is a text with two numbers; only the second step's numbers depend on the screen
    // size.
    s.tutorialSteps = {
        {lookUp(lookup, "３つ揃えると消えるニャ"), 9, 5},
        {lookUp(lookup, "同じ色の箱にゃんがいない時は\n次の箱にゃんと交換して消すニャ"),
         under4InchDevice ? -1 : 0, under4InchDevice ? 8 : 7},
        {lookUp(lookup, "この塀の高さまで積んじゃったら\nゲームオーバーニャん\nどんどん消すニャー"),
         1, 3},
    };
    s.title = lookUp(lookup, "チュートリアル");
    s.description = lookUp(lookup, "チュートリアル");
}

}  // namespace

GameStage::GameStage() : title(DEFAULT_TITLE), description(DEFAULT_DESCRIPTION) {}

// Runs the default constructor first, then replaces just the two texts with their looked-up
// versions.
GameStage::GameStage(const TextLookup& lookup) : GameStage() {
    title = lookUp(lookup, DEFAULT_TITLE);
    description = lookUp(lookup, DEFAULT_DESCRIPTION);
}

// Starting from the default constructor matters because the builders do not set every field; what
// they skip keeps its default.
GameStage::GameStage(int stageNo, const TextLookup& lookup, bool under4InchDevice) : GameStage() {
    if (stageNo == 0) {
        buildTutorial(*this, lookup, under4InchDevice);
        return;
    }
    // Stops at the first builder that knows the number. The tables use separate ranges (101 to
    // 105, 201 to 205, 301 to 305), so the order of the calls does not affect the result.
    if (buildTimeAttack(*this, stageNo, lookup) || buildEndless(*this, stageNo, lookup) ||
        buildRelax(*this, stageNo, lookup)) {
        return;
    }
    // An unknown number is not reported: the stage keeps the default values, and its empty title
    // and description are the only sign.
    title.clear();
    description.clear();
}

}  // namespace DropPiece::GameConst
