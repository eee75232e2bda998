// The three-best table of a stage: the insertion rule on plain lists and its storage.
#include <gtest/gtest.h>

#include "Classes/shell/MyHelpersHighScore.h"
#include "tests/unit/progress/ProgressFixture.h"

namespace progresstest {
namespace {

// Checks the table of the three best scores at two levels. InsertCase rows drive insertHighScore()
// on plain vectors, giving the list before, the score, the returned place and the list after. The
// store tests then go through addHighScore() and the two readers, with entries kept under the
// table's key plus a number. Places count from 0 and stored entries from 1, and a place of -1
// means the score was not entered.
struct InsertCase {
    std::vector<int> before;
    int score;
    int place;
    std::vector<int> after;
};

TEST(HighScoreTable, InsertRule) {
    // In a full table a tie with the last entry still gets place 2: the new 800 pushes out the old
    // one, so the list looks unchanged. With 799 there is no place. Scores of 0 or less are
    // refused even while there is room.
    const InsertCase cases[] = {
        {{}, 1200, 0, {1200}},
        {{1200}, 1000, 1, {1200, 1000}},
        {{1200, 1000}, 1500, 0, {1500, 1200, 1000}},
        // A tie goes above the stored score.
        {{1200, 1000}, 1000, 1, {1200, 1000, 1000}},
        {{1200, 1000, 800}, 800, 2, {1200, 1000, 800}},
        {{1200, 1000, 800}, 1100, 1, {1200, 1100, 1000}},
        {{1200, 1000, 800}, 799, -1, {1200, 1000, 800}},
        {{1200, 1000, 800}, 5000, 0, {5000, 1200, 1000}},
        {{}, 0, -1, {}},
        {{1200}, -5, -1, {1200}},
        {{}, 1, 0, {1}},
    };
    for (const InsertCase& c : cases) {
        // The insertion changes the list in place, so each row works on a copy.
        std::vector<int> scores = c.before;
        EXPECT_EQ(MyHelpers::insertHighScore(scores, c.score), c.place) << c.score;
        EXPECT_EQ(scores, c.after) << c.score;
    }
}

class HighScoreStoreTest : public ProgressTest {};

TEST_F(HighScoreStoreTest, EntriesAreStoredBestFirstUnderNumberedKeys) {
    const std::string key = "DropPiece_0_2";
    // An empty table answers -1, which no entered score can equal, since those are above 0.
    EXPECT_EQ(MyHelpers::getHighScore(key), -1);
    EXPECT_TRUE(MyHelpers::getHighScores(key).empty());

    EXPECT_EQ(MyHelpers::addHighScore(key, 1200), 0);
    EXPECT_EQ(MyHelpers::addHighScore(key, 1000), 1);
    EXPECT_EQ(MyHelpers::addHighScore(key, 800), 2);
    EXPECT_EQ(MyHelpers::addHighScore(key, 700), -1);
    EXPECT_EQ(MyHelpers::addHighScore(key, 600), -1);
    // The tie rule again, now through the store: place 2 is reported although the stored values
    // stay the same.
    EXPECT_EQ(MyHelpers::addHighScore(key, 800), 2);
    EXPECT_EQ(MyHelpers::addHighScore(key, 799), -1);
    EXPECT_EQ(MyHelpers::addHighScore(key, 0), -1);

    EXPECT_EQ(intKey("DropPiece_0_2.1"), 1200);
    EXPECT_EQ(intKey("DropPiece_0_2.2"), 1000);
    EXPECT_EQ(intKey("DropPiece_0_2.3"), 800);
    EXPECT_EQ(MyHelpers::getHighScore(key), 1200);
    EXPECT_EQ(MyHelpers::getHighScores(key), (std::vector<int>{1200, 1000, 800}));
    // Other stages' tables are apart.
    EXPECT_EQ(MyHelpers::getHighScore("DropPiece_0_1"), -1);
}

TEST_F(HighScoreStoreTest, ReadingStopsBeforeTheFirstEmptyEntry) {
    MyUserDefault* store = MyUserDefault::getInstance();
    // Written directly because addHighScore() fills the entries without gaps.
    store->setIntegerForKey("k.1", 500);
    store->setIntegerForKey("k.3", 300);  // behind a gap: not part of the table
    EXPECT_EQ(MyHelpers::getHighScores("k"), (std::vector<int>{500}));

    // The best score is read from the first entry, so a lone second one does not count.
    store->setIntegerForKey("empty.2", 900);
    EXPECT_EQ(MyHelpers::getHighScore("empty"), -1);
    EXPECT_TRUE(MyHelpers::getHighScores("empty").empty());
}

}  // namespace
}  // namespace progresstest
