// What the games of one stage add up to: clear rate, stars, score (mean and percentiles), rows
// added, game length and how many times faster than real time the games ran.
#pragma once

#include <string>
#include <vector>

#include "tools/sim/SimGame.h"

class StageStats {
  public:
    StageStats(int gameIndex, int stageIndex, std::string label);

    void add(const SimGame::Result& game);

    int gameIndex() const { return mGameIndex; }
    int stageIndex() const { return mStageIndex; }
    // "TA-1", "EL-3", "RX-5", "TUT".
    const std::string& label() const { return mLabel; }
    int games() const { return static_cast<int>(mScores.size()); }
    int clears() const { return mClears; }
    double clearRate() const;
    double meanStars() const;
    // Games that ended with exactly 0, 1, 2, 3 stars.
    int starCount(int stars) const { return mStarCounts[stars]; }
    double meanScore() const;
    // The p-th percentile (0..100) of the scores, nearest rank.
    int scorePercentile(double p) const;
    // Rows added beyond the starting rows.
    double meanRows() const;
    double meanPlaySeconds() const;
    int failures() const { return mFailures; }
    int timeouts() const { return mTimeouts; }
    int errors() const { return mErrors; }
    // Virtual seconds simulated per CPU second.
    double speedUp() const;
    double cpuSeconds() const { return mCpuSeconds; }

    // The percentile of a list by nearest rank; 0 for an empty list.
    static int percentile(std::vector<int> values, double p);

  private:
    int mGameIndex;
    int mStageIndex;
    std::string mLabel;
    std::vector<int> mScores;
    int mClears = 0;
    int mFailures = 0;
    int mTimeouts = 0;
    int mErrors = 0;
    int mStarCounts[4] = {0, 0, 0, 0};
    long long mStarSum = 0;
    double mRowSum = 0;
    double mPlaySeconds = 0;
    double mVirtualSeconds = 0;
    double mCpuSeconds = 0;
};
