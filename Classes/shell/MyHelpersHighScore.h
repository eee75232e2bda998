// A stage's table of its three best scores, kept in the store under the stage's high-score key
// with the suffixes ".1", ".2" and ".3" (best first; only scores of 1 or more are stored).
#pragma once

#include <string>
#include <vector>

namespace MyHelpers {

constexpr int HIGH_SCORE_ENTRIES = 3;

// The best score stored under `key`, or -1 when there is none.
int getHighScore(const std::string& key);
// Up to three stored scores, best first; reading stops before the first value below 1.
std::vector<int> getHighScores(const std::string& key);
// Enters `score` into the table of `key`; its place (0 is the best) or -1 when it is not kept.
int addHighScore(const std::string& key, int score);

// The table rule on plain data: inserts `score` into `scores` (best first, at most three) and
// returns its place, or -1 leaving `scores` as it was. A score equal to a stored one goes above
// it; scores below 1 are never entered.
int insertHighScore(std::vector<int>& scores, int score);

// key + "." + n, the store key of entry n (1 to 3).
std::string highScoreEntryKey(const std::string& key, int n);

}  // namespace MyHelpers
