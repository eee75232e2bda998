// Totals of a stage's simulated games.
#include "tools/sim/StageStats.h"

#include <algorithm>
#include <cmath>

// Accumulates the games of one stage: add() keeps every score and sums the rest, and the getters
// divide those sums on demand. The number of scores serves as the number of games, so each add()
// must push exactly one. With no games the rates, means and percentiles are 0 instead of a
// division by zero.
StageStats::StageStats(int gameIndex, int stageIndex, std::string label)
    : mGameIndex(gameIndex), mStageIndex(stageIndex), mLabel(std::move(label)) {}

void StageStats::add(const SimGame::Result& game) {
    const Replay::Outcome& out = game.outcome;
    mScores.push_back(out.score);
    if (out.cleared) ++mClears;
    if (out.reason == "failed") ++mFailures;
    if (out.reason == "timeout") ++mTimeouts;
    if (out.reason == "error") ++mErrors;
    // Keeps the index inside the four counters; the clamped value is also what enters the mean.
    const int stars = std::clamp(out.stars, 0, 3);
    ++mStarCounts[stars];
    mStarSum += stars;
    mRowSum += game.rowsAdded;
    mPlaySeconds += game.playSeconds;
    mVirtualSeconds += game.virtualSeconds;
    mCpuSeconds += game.cpuSeconds;
}

double StageStats::clearRate() const {
    return games() ? static_cast<double>(mClears) / games() : 0;
}

double StageStats::meanStars() const {
    return games() ? static_cast<double>(mStarSum) / games() : 0;
}

double StageStats::meanScore() const {
    if (mScores.empty()) return 0;
    double sum = 0;
    for (int s : mScores) sum += s;
    return sum / static_cast<double>(mScores.size());
}

int StageStats::scorePercentile(double p) const {
    return percentile(mScores, p);
}

double StageStats::meanRows() const {
    return games() ? mRowSum / games() : 0;
}

double StageStats::meanPlaySeconds() const {
    return games() ? mPlaySeconds / games() : 0;
}

double StageStats::speedUp() const {
    // Stays 0 until some CPU time has been counted. For example, 600 virtual seconds in 2 CPU
    // seconds give 300.
    return mCpuSeconds > 0 ? mVirtualSeconds / mCpuSeconds : 0;
}

// The list is taken by value because it is sorted here; the caller's scores keep their order.
int StageStats::percentile(std::vector<int> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const double clamped = std::clamp(p, 0.0, 100.0);
    // Nearest rank: the smallest value with at least p% of the values at or below it.
    size_t rank = static_cast<size_t>(std::ceil(clamped / 100.0 * values.size()));
    // A p of 0 gives rank 0, which would index before the first element, so it becomes the
    // minimum. With 10 values, p = 95 gives ceil(9.5) = 10, the largest.
    if (rank == 0) rank = 1;
    return values[rank - 1];
}
