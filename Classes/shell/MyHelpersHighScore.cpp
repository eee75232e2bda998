// The high-score table of a stage over MyUserDefault.
#include "Classes/shell/MyHelpersHighScore.h"

#include <cstddef>

#include "Classes/shell/MyUserDefault.h"

namespace MyHelpers {

std::string highScoreEntryKey(const std::string& key, int n) {
    return key + "." + std::to_string(n);
}

int getHighScore(const std::string& key) {
    const int best = MyUserDefault::getInstance()->getIntegerForKey(highScoreEntryKey(key, 1));
    // A 0 read from the store counts as no score, and callers get -1 for it.
    return best == 0 ? -1 : best;
}

std::vector<int> getHighScores(const std::string& key) {
    std::vector<int> scores;
    MyUserDefault* store = MyUserDefault::getInstance();
    for (int n = 1; n <= HIGH_SCORE_ENTRIES; ++n) {
        const int score = store->getIntegerForKey(highScoreEntryKey(key, n));
        // The first value below 1 ends the list, so stored 500, 0, 300 gives just 500.
        if (score < 1) break;
        scores.push_back(score);
    }
    return scores;
}

int insertHighScore(std::vector<int>& scores, int score) {
    if (score < 1) return -1;
    int place = -1;
    for (size_t i = 0; i < scores.size(); ++i) {
        // An equal score goes ahead of the older one: 300 put into 500, 300, 100 takes place 1.
        if (score >= scores[i]) {
            place = static_cast<int>(i);
            break;
        }
    }
    if (place < 0) {
        if (scores.size() >= static_cast<size_t>(HIGH_SCORE_ENTRIES)) return -1;
        place = static_cast<int>(scores.size());
    }
    scores.insert(scores.begin() + place, score);
    // The lowest score drops out. It is not the new one, because a full list was refused above
    // unless the score matched or beat an entry.
    if (scores.size() > static_cast<size_t>(HIGH_SCORE_ENTRIES)) scores.pop_back();
    return place;
}

int addHighScore(const std::string& key, int score) {
    std::vector<int> scores = getHighScores(key);
    const int place = insertHighScore(scores, score);
    if (place < 0) return -1;
    MyUserDefault* store = MyUserDefault::getInstance();
    // Inserting shifts the later scores, so the whole list is written back. Places count from 0
    // but keys from 1: place 0 is stored under ".1".
    for (size_t i = 0; i < scores.size(); ++i) {
        store->setIntegerForKey(highScoreEntryKey(key, static_cast<int>(i) + 1), scores[i]);
    }
    return place;
}

}  // namespace MyHelpers
