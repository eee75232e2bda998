// The stage table: every stage's values, texts, and the lookups by mode and index.
#include <gtest/gtest.h>

#include "Classes/puzzle/rules/GameStage.h"
#include "Classes/puzzle/rules/StageCatalog.h"
#include "tests/unit/LogRecorder.h"

using namespace DropPiece::GameConst;

namespace {

using IntLists = std::vector<std::vector<int>>;
using TypeSchedule = std::vector<std::pair<int, int>>;
using SecSchedule = std::vector<std::pair<int, float>>;

// Compares the stage records with a second copy of their values, written out here by hand. STAGES
// holds one row per numbered stage; StageTable builds the GameStage for each and checks its
// fields, and eights shortens sleeping schedules whose count is 8 at each listed row. Later tests
// cover the default, unknown and tutorial records, how a TextLookup translates a template before
// the numbers go in, and the way from mode and index to a stage. Nothing compares the size of
// STAGES with the catalog, so a new stage is checked only once it has a row here.
IntLists eights(std::initializer_list<int> rows) {
    IntLists out;
    for (int r : rows) out.push_back({r, 8});
    return out;
}

// One row per stage: the values its mode's table gives it.
struct StageRow {
    // Also the name of the test instance, so it must be unique: gtest rejects duplicate names.
    int stageNo;
    std::string title;
    // The finished text, with the stage's numbers already filled into the template.
    std::string description;
    int numType;
    // Pairs of row count and new number of types; {12, 3} means three types from the 12th row on.
    // An empty list keeps numType.
    TypeSchedule numTypeSchedule;
    // 0 means no time limit.
    int timeLimitSec;
    // These rows count towards goalRows and the row schedules.
    int initRows;
    // Seconds between timed rows until the first schedule entry is reached; 0 for stages without
    // timed rows.
    float addRowSec;
    SecSchedule addRowSecSchedule;
    // Shots that bring a new row, 0 for none.
    int dropsPerRow;
    // 0 means no speed-up. Stage 101 has 30 here, but isSpeedUpDue still returns false for it
    // because of its time limit.
    float speedUpSec;
    int goalScore;
    // A total that includes the starting rows: 28 is 3 + 25 and 26 is 1 + 25, matching the 25
    // lines in the descriptions. 0 means no row goal.
    int goalRows;
    // If false, reaching goalRows ends the game; 305 sets it and plays on past row 53.
    bool continueAfterGoal;
    // Ascending scores, one more star for each one reached; the 0 in front grants the first star
    // from the start.
    std::vector<int> starScores;
    // Also the expected chainScoreUnit. In each row allClearBonus is ten times this value.
    int scoreUnit;
    int allClearBonus;
    // Erased pieces needed to fill the gauge.
    int bombGaugeCount;
    // Lists of row count and number of pieces to put to sleep.
    IntLists icesByRows;
    // Lists of row count and special type, the types being negative.
    IntLists playAreaBombs;
};

// Shared by 203 to 205, as the next two lists are by 303 to 305. They must stay above STAGES,
// which copies them: objects at namespace scope are initialised in the order of their definitions.
const IntLists EL_BOMBS{{16, -3}, {31, -10}, {46, -7}, {61, -5}, {76, -8}};
const IntLists RX_BOMBS{{13, -3}, {28, -5}, {43, -8}};
const TypeSchedule RX_TYPES{{18, 5}, {33, 6}};

// The braces follow the field order of StageRow. Neighbouring numbers such as goalScore and
// goalRows can be swapped without a compile error, so check the position when editing. The
// tutorial, stage 0, has no row and is tested apart.
const std::vector<StageRow> STAGES{
    {101,
     "TA1-1：2cat2drop影",
     "おしごと：超短期60秒\n箱にゃん：2種類〜",
     2,
     {{12, 3}},
     60,
     2,
     0,
     {},
     2,
     30,
     10000,
     0,
     true,
     {0, 10000, 15000},
     100,
     1000,
     45,
     eights({27, 29, 39, 40, 41, 42, 43}),
     {{17, -3}, {19, -10}, {21, -7}, {23, -5}, {25, -8}}},
    {102,
     "TA2-1：3cat3drop",
     "おしごと：超短期60秒\n箱にゃん：3種類",
     3,
     {},
     60,
     2,
     0,
     {},
     3,
     30,
     20000,
     0,
     true,
     {0, 20000, 25000},
     200,
     2000,
     40,
     eights({24, 26, 36, 37, 38, 39, 40}),
     {{14, -3}, {16, -10}, {18, -7}, {20, -5}, {22, -8}}},
    {103,
     "TA3-1：4cat4drop",
     "おしごと：超短期60秒\n箱にゃん：4種類",
     4,
     {},
     60,
     2,
     0,
     {},
     4,
     30,
     27000,
     0,
     true,
     {0, 27000, 34000},
     300,
     3000,
     35,
     eights({21, 23}),
     {{11, -3}, {13, -10}, {15, -7}, {17, -5}, {19, -8}}},
    {104,
     "TA4-1：5cat5drop",
     "おしごと：超短期60秒\n箱にゃん：5種類",
     5,
     {},
     60,
     2,
     0,
     {},
     5,
     30,
     37000,
     0,
     true,
     {0, 37000, 40000},
     450,
     4500,
     30,
     eights({19, 21}),
     {{9, -3}, {11, -10}, {13, -7}, {15, -5}, {17, -8}}},
    {105,
     "TA5-1：6cat6drop",
     "おしごと：超短期60秒\n箱にゃん：6種類",
     6,
     {},
     60,
     2,
     0,
     {},
     6,
     30,
     45000,
     0,
     true,
     {0, 45000, 49000},
     700,
     7000,
     25,
     eights({18, 20}),
     {{8, -3}, {10, -10}, {11, -7}, {14, -5}, {16, -8}}},
    {201,
     "EL1-1：2cat6-0.3sec",
     "おしごと：体験25ライン\n箱にゃん：2種類",
     2,
     {},
     0,
     1,
     5.0f,
     {{6, 4.5f}, {11, 3.5f}, {16, 2.5f}, {21, 1.5f}},
     0,
     0,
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
     "おしごと：無制限\n箱にゃん：2種類",
     2,
     {},
     0,
     1,
     2.0f,
     {{6, 1.0f}, {16, 0.8f}, {26, 0.6f}, {41, 0.4f}, {61, 0.3f}, {81, 0.2f}, {101, 0.1f}},
     0,
     0,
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
     "おしごと：無制限\n箱にゃん：3種類",
     3,
     {},
     0,
     1,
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
     0,
     0,
     40000,
     0,
     true,
     {0, 40000, 49000},
     100,
     1000,
     38,
     {},
     EL_BOMBS},
    {204,
     "EL4-1：4cat7-0.3sec",
     "おしごと：無制限\n箱にゃん：4種類",
     4,
     {},
     0,
     1,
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
     0,
     0,
     51000,
     0,
     true,
     {0, 51000, 56000},
     150,
     1500,
     35,
     {},
     EL_BOMBS},
    {205,
     "EL5-1：5cat8-1sec",
     "おしごと：無制限\n箱にゃん：5種類",
     5,
     {},
     0,
     1,
     8.0f,
     {{6, 7.0f},  {11, 5.6f},  {16, 5.0f},  {21, 4.8f}, {26, 4.6f}, {31, 4.4f},
      {36, 4.2f}, {41, 4.0f},  {46, 3.8f},  {51, 3.6f}, {56, 3.4f}, {61, 3.2f},
      {66, 3.0f}, {71, 2.8f},  {76, 2.6f},  {81, 2.1f}, {86, 1.6f}, {91, 1.4f},
      {96, 1.2f}, {101, 1.0f}, {106, 0.8f}, {111, 0.6f}},
     0,
     0,
     74000,
     0,
     true,
     {0, 74000, 80000},
     200,
     2000,
     28,
     {},
     EL_BOMBS},
    {301,
     "RX-1:Cat2+5drop25L",
     "おしごと：25ライン達成\n箱にゃん：2種類～",
     2,
     {{8, 3}, {18, 4}},
     0,
     3,
     0,
     {},
     5,
     30,
     0,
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
     "おしごと：25ライン達成\n箱にゃん：3種類～",
     3,
     {{13, 4}, {23, 5}},
     0,
     3,
     0,
     {},
     5,
     30,
     0,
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
     "おしごと：50ライン達成\n箱にゃん：4種類～",
     4,
     RX_TYPES,
     0,
     3,
     0,
     {},
     5,
     30,
     0,
     53,
     false,
     {0, 55000, 62000},
     200,
     2000,
     40,
     {{8, 2}, {48, 4}},
     RX_BOMBS},
    {304,
     "RX-4:Cat4+4drop50L",
     "おしごと：50ライン達成\n箱にゃん：4種類～",
     4,
     RX_TYPES,
     0,
     3,
     0,
     {},
     4,
     30,
     0,
     53,
     false,
     {0, 72000, 76000},
     250,
     2500,
     45,
     {{8, 3}, {48, 5}},
     RX_BOMBS},
    {305,
     "RX-5:Cat4+3drop50L",
     "おしごと：無制限\n箱にゃん：4種類～",
     4,
     RX_TYPES,
     0,
     3,
     0,
     {},
     3,
     30,
     0,
     53,
     true,
     {0, 93000, 102000},
     350,
     3500,
     50,
     {{8, 4}, {48, 6}},
     RX_BOMBS},
};

// gtest finds this through argument-dependent lookup, so it must stay in the namespace of
// StageRow; otherwise a failure prints the raw bytes of the row.
void PrintTo(const StageRow& row, std::ostream* os) {
    *os << "stage " << row.stageNo;
}

class StageTable : public ::testing::TestWithParam<StageRow> {};

TEST_P(StageTable, HasTheValuesOfItsTable) {
    const StageRow& e = GetParam();
    // No TextLookup is passed, so the texts are expected in their original Japanese.
    const GameStage s(e.stageNo);
    EXPECT_EQ(s.title, e.title);
    EXPECT_EQ(s.description, e.description);
    EXPECT_EQ(s.numType, e.numType);
    EXPECT_EQ(s.numTypeSchedule, e.numTypeSchedule);
    EXPECT_EQ(s.timeLimitSec, e.timeLimitSec);
    EXPECT_EQ(s.initRows, e.initRows);
    EXPECT_FLOAT_EQ(s.addRowSec, e.addRowSec);
    // Compared exactly, unlike addRowSec above, so the seconds in STAGES must be the same float
    // values as in the record.
    EXPECT_EQ(s.addRowSecSchedule, e.addRowSecSchedule);
    EXPECT_EQ(s.dropsPerRow, e.dropsPerRow);
    EXPECT_FLOAT_EQ(s.speedUpSec, e.speedUpSec);
    EXPECT_EQ(s.goalScore, e.goalScore);
    EXPECT_EQ(s.goalRows, e.goalRows);
    EXPECT_EQ(s.continueAfterGoal, e.continueAfterGoal);
    EXPECT_EQ(s.starScores, e.starScores);
    EXPECT_EQ(s.scoreUnit, e.scoreUnit);
    EXPECT_EQ(s.chainScoreUnit, e.scoreUnit);
    EXPECT_EQ(s.allClearBonus, e.allClearBonus);
    EXPECT_EQ(s.bombGaugeCount, e.bombGaugeCount);
    EXPECT_EQ(s.icesByRows, e.icesByRows);
    EXPECT_EQ(s.playAreaBombs, e.playAreaBombs);

    // The values every stage of the three modes shares.
    EXPECT_EQ(s.columns, 8);
    EXPECT_EQ(s.rows, 10);
    EXPECT_EQ(s.pieceGroupNo, 20);
    EXPECT_FLOAT_EQ(s.pieceScale, 2.0f);
    EXPECT_FLOAT_EQ(s.descriptionFontSize, 13.0f);
    EXPECT_TRUE(s.isRising);
    // The default is 24, so these stages have to switch refilling off themselves.
    EXPECT_EQ(s.refillPieces, 0);
    EXPECT_FLOAT_EQ(s.refillDelaySec, 1.0f);
    EXPECT_EQ(s.goalErase, 0);
    EXPECT_EQ(s.starLifeRewards, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(s.ownItemTypes, (std::vector<int>{-10, -7, -5, -8}));
    EXPECT_EQ(s.bombGaugeTypes, std::vector<int>{-6});
    // With no types to give, reaching the 99999 below awards nothing.
    EXPECT_TRUE(s.pointBombTypes.empty());
    EXPECT_EQ(s.pointBombScore, 99999);
    EXPECT_TRUE(s.eraseSizeBombs.empty());
    EXPECT_TRUE(s.continueEraseBombTypes.empty());
    EXPECT_EQ(s.continueEraseBombCount, 0);
    EXPECT_TRUE(s.icesByScore.empty());
    EXPECT_TRUE(s.initBoard.empty());
    EXPECT_TRUE(s.shootSequence.empty());
    EXPECT_TRUE(s.tutorialSteps.empty());
    EXPECT_FALSE(s.showStats);
    EXPECT_FLOAT_EQ(s.jumpHeight, 4.0f);
    EXPECT_EQ(s.scoreDigits, 8);
    EXPECT_FLOAT_EQ(s.mewIntervalSec, 1.5f);
    EXPECT_FLOAT_EQ(s.mewShowSec, 0.5f);
    EXPECT_FALSE(s.mewSound);
    EXPECT_FLOAT_EQ(s.warningSec, 5.0f);
    EXPECT_EQ(s.warningLines, 3);
}

INSTANTIATE_TEST_SUITE_P(EveryStage, StageTable, ::testing::ValuesIn(STAGES),
                         [](const auto& info) { return std::to_string(info.param.stageNo); });

TEST(StageRecord, DefaultRecordHasTheFieldDefaults) {
    const GameStage s;
    EXPECT_EQ(s.title, "無制限にプレー");
    EXPECT_EQ(s.description, "ピースが下まで来たらゲームオーバー");
    EXPECT_EQ(s.numType, 4);
    EXPECT_EQ(s.initRows, 3);
    EXPECT_FLOAT_EQ(s.addRowSec, 8.0f);
    EXPECT_EQ(s.refillPieces, 24);
    EXPECT_EQ(s.goalScore, 10000);
    EXPECT_EQ(s.starScores, (std::vector<int>{300, 5000, 10000}));
    // Ordered from large to small because the first entry reached wins.
    EXPECT_EQ(s.eraseSizeBombs, (IntLists{{99, -10}, {98, -4}, {97, -6}}));
    EXPECT_EQ(s.pointBombTypes, std::vector<int>{-4});
    EXPECT_EQ(s.continueEraseBombCount, 99);
    EXPECT_EQ(s.continueEraseBombTypes, std::vector<int>{-3});
    EXPECT_EQ(s.bombGaugeCount, 0);
    EXPECT_TRUE(s.bombGaugeTypes.empty());
    EXPECT_EQ(s.scoreUnit, 150);
    EXPECT_EQ(s.chainScoreUnit, 150);
    EXPECT_EQ(s.allClearBonus, 1500);
    EXPECT_FLOAT_EQ(s.reserved1, 0.2f);
}

// An unknown number gives a usable record rather than a failure, and only the empty texts tell it
// from the default one. Clearing both texts lets a single == compare the rest.
TEST(StageRecord, UnknownNumberGivesDefaultsWithoutTexts) {
    GameStage unknown(999);
    EXPECT_TRUE(unknown.title.empty());
    EXPECT_TRUE(unknown.description.empty());
    GameStage defaults;
    defaults.title.clear();
    defaults.description.clear();
    EXPECT_EQ(unknown, defaults);
}

TEST(StageRecord, TutorialKeepsTheDefaultAwards) {
    const GameStage s(0);
    EXPECT_EQ(s.title, "チュートリアル");
    EXPECT_EQ(s.description, "チュートリアル");
    EXPECT_EQ(s.numType, 3);
    EXPECT_EQ(s.initRows, 2);
    EXPECT_FLOAT_EQ(s.addRowSec, 0.0f);
    EXPECT_EQ(s.dropsPerRow, 3);
    EXPECT_EQ(s.refillPieces, 16);
    EXPECT_EQ(s.goalRows, 6);
    EXPECT_FALSE(s.continueAfterGoal);
    EXPECT_EQ(s.starScores, (std::vector<int>{0, 100, 200}));
    EXPECT_EQ(s.shootSequence, L"１１２３");
    // Not set by the tutorial but kept from the defaults, like the awards below it, so changing a
    // default also changes this stage.
    EXPECT_EQ(s.goalScore, 10000);
    EXPECT_EQ(s.eraseSizeBombs, (IntLists{{99, -10}, {98, -4}, {97, -6}}));
    EXPECT_EQ(s.pointBombScore, 99999);
    EXPECT_EQ(s.pointBombTypes, std::vector<int>{-4});
    EXPECT_EQ(s.continueEraseBombCount, 99);
    EXPECT_EQ(s.continueEraseBombTypes, std::vector<int>{-3});
    EXPECT_EQ(s.bombGaugeCount, 0);
    EXPECT_TRUE(s.bombGaugeTypes.empty());
    EXPECT_EQ(s.scoreUnit, 150);
    EXPECT_EQ(s.chainScoreUnit, 150);
    // The 16 from above in terms of the board: refilling starts below two full rows of 8.
    EXPECT_EQ(s.refillPieces, 2 * s.columns);
    EXPECT_EQ(s.initBoard, (std::vector<std::wstring>{L"２２２２１１２２", L"２２２２２２２２",
                                                      L"３３３３１１１１", L"３３３３３１１１",
                                                      L"３３３３３１１１", L"１１１２２２２２",
                                                      L"２２２２２２２２", L"１１１１１１３３"}));
    // ASSERT stops the test here, as the lines below index the steps and would read past the end
    // of a shorter list.
    ASSERT_EQ(s.tutorialSteps.size(), 3u);
    EXPECT_EQ(s.tutorialSteps[0], (TutorialStep{"３つ揃えると消えるニャ", 9, 5}));
    EXPECT_EQ(s.tutorialSteps[1],
              (TutorialStep{"同じ色の箱にゃんがいない時は\n次の箱にゃんと交換して消すニャ", 0, 7}));
    EXPECT_EQ(
        s.tutorialSteps[2],
        (TutorialStep{"この塀の高さまで積んじゃったら\nゲームオーバーニャん\nどんどん消すニャー", 1,
                      3}));

    // The third argument moves step 1 to row -1 and column 8, just outside board rows 0 to 10 and
    // columns 0 to 7. The check on step 0 shows that it is unaffected.
    const GameStage small(0, {}, true);
    EXPECT_EQ(small.tutorialSteps[1].row, -1);
    EXPECT_EQ(small.tutorialSteps[1].col, 8);
    EXPECT_EQ(small.tutorialSteps[0], s.tutorialSteps[0]);
}

TEST(StageTexts, TranslatedTemplateIsFilledWithTheStageNumbers) {
    const TextLookup english = [](const std::string& key) -> std::string {
        // The lookup key is the template with its %d still in place, so one translation serves any
        // numbers. They are filled in by position, here 26 - 1 = 25 lines and then 2 types, so a
        // translation must keep that order.
        if (key == "おしごと：体験%dライン\n箱にゃん：%d種類")
            return "Trial %d lines, %d cats (100%%)";
        if (key == "EL1-1：2cat6-0.3sec") return "Endless 1";
        return key;
    };
    const GameStage s(201, english);
    EXPECT_EQ(s.title, "Endless 1");
    EXPECT_EQ(s.description, "Trial 25 lines, 2 cats (100%)");
}

TEST(StageTexts, BadTranslationIsReportedAndTheKeyTemplateUsed) {
    // A translation with a conversion the numbers do not fit must not reach printf.
    const TextLookup broken = [](const std::string& key) -> std::string {
        // rfind with position 0 tests whether the key starts with this text; other keys come back
        // unchanged. The two conversions match the count of numbers, but %s is not an integer one.
        return key.rfind("おしごと：超短期", 0) == 0 ? "%s seconds %d" : key;
    };
    // Texts are filled while the GameStage is constructed, so the recorder has to exist before it.
    LogRecorder log;
    const GameStage s(102, broken);
    EXPECT_EQ(s.description, "おしごと：超短期60秒\n箱にゃん：3種類");
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find("stage 102"), std::string::npos) << log.errors[0];

    // Here each conversion is valid but there are three for the single number of this template,
    // which also leads back to the original text.
    const TextLookup tooFew = [](const std::string& key) -> std::string {
        return key.rfind("おしごと：無制限", 0) == 0 ? "%d %d %d" : key;
    };
    EXPECT_EQ(GameStage(305, tooFew).description, "おしごと：無制限\n箱にゃん：4種類～");
}

TEST(StageTexts, DefaultRecordTextsGoThroughTheLookup) {
    // A lookup without a stage number builds the default record, and the brackets show that each
    // text passed through it once.
    const GameStage s([](const std::string& key) { return "[" + key + "]"; });
    EXPECT_EQ(s.title, "[無制限にプレー]");
    EXPECT_EQ(s.description, "[ピースが下まで来たらゲームオーバー]");
}

TEST(StageCatalog, StageNumbersByModeAndIndex) {
    struct Case {
        int mode, index, stageNo;
    };
    // Mode -1 is the tutorial whatever the index. Modes outside -1 to 2, such as 5 and -7, are
    // read as mode 2 and lead to the 300s.
    for (const Case& c : {Case{0, 0, 101}, Case{0, 4, 105}, Case{1, 2, 203}, Case{2, 4, 305},
                          Case{-1, 3, 0}, Case{5, 0, 301}, Case{-7, 1, 302}}) {
        EXPECT_EQ(getStageNo(c.mode, c.index), c.stageNo) << c.mode << "," << c.index;
    }
    // An index outside the mode's stages falls back to its first stage and logs an error, one for
    // each of the two calls.
    LogRecorder log;
    EXPECT_EQ(getStageNo(1, 7), 201);
    EXPECT_EQ(getStageNo(0, -1), 101);
    EXPECT_EQ(log.errors.size(), 2u);
}

TEST(StageCatalog, StageCounts) {
    EXPECT_EQ(getStageCount(-1), 1);
    EXPECT_EQ(getStageCount(0), 5);
    EXPECT_EQ(getStageCount(2), 5);
    // An unknown mode has no stages here, although getStageNo still maps one to the 300s. The
    // total of 15 leaves out the tutorial, which mode -1 counts as 1.
    EXPECT_EQ(getStageCount(3), 0);
    EXPECT_EQ(getStageCount(-2), 0);
    EXPECT_EQ(getAllStageCount(), 15);
}

TEST(StageCatalog, RecordPlayedForModeAndIndex) {
    EXPECT_EQ(getStageForGame(1, 3), GameStage(204));
    EXPECT_EQ(getStageForGame(2, 9), GameStage(301));
    EXPECT_EQ(getStageForGame(-1, 4), GameStage(0));
    // An unknown mode gets the default record, texts included, and not stage 301 as getStageNo
    // would suggest. Only a bad index within a known mode falls back to the first stage, as 9 does
    // above.
    EXPECT_EQ(getStageForGame(7, 0), GameStage());
}

TEST(StageCatalog, ProgressKeys) {
    EXPECT_EQ(getHighScoreKey(0, 1), "DropPiece_0_1");
    // The minus sign stays in the key, which keeps the tutorial's score apart from the numbered
    // modes.
    EXPECT_EQ(getHighScoreKey(-1, 0), "DropPiece_-1_0");
    EXPECT_EQ(getTotalScoreKey(2), "DropPiece.totalScore.2");
}

}  // namespace
