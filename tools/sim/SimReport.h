// The simulator's results, per stage, as an aligned table, CSV or JSON.
#pragma once

#include <string>
#include <vector>

#include "tools/sim/StageStats.h"

class SimReport {
  public:
    // What the stage asks for, printed next to what the bot did.
    struct StageGoals {
        int stageNo = 0;
        int goalScore = 0;
        int goalRows = 0;  // the starting rows included, as the stage counts them
        int initRows = 0;
        int timeLimitSec = 0;
        std::vector<int> starScores;
    };

    struct Run {
        std::string strength;
        int games = 0;
        long seed = 0;
        float thinkSec = 0;
    };

    explicit SimReport(Run run) : mRun(std::move(run)) {}

    void add(const StageStats& stats, const StageGoals& goals);

    std::string table() const;
    std::string csv() const;
    std::string json() const;

    struct Row {
        StageStats stats;
        StageGoals goals;
    };
    const Run& run() const { return mRun; }
    const std::vector<Row>& rows() const { return mRows; }

    // The goals of a stage from the catalogue.
    static StageGoals goalsOf(int gameIndex, int stageIndex);

  private:
    static std::string goalText(const StageGoals& goals);

    Run mRun;
    std::vector<Row> mRows;
};
