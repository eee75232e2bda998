// Formatting the simulator's results.
#include "tools/sim/SimReport.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "Classes/puzzle/rules/StageCatalog.h"
#include "tools/sim/SimFormat.h"

namespace {

int star(const SimReport::StageGoals& goals, size_t i) {
    return i < goals.starScores.size() ? goals.starScores[i] : 0;
}

}  // namespace

SimReport::StageGoals SimReport::goalsOf(int gameIndex, int stageIndex) {
    const DropPiece::GameConst::GameStage stage =
        DropPiece::GameConst::getStageForGame(gameIndex, stageIndex);
    StageGoals goals;
    goals.stageNo = DropPiece::GameConst::getStageNo(gameIndex, stageIndex);
    goals.goalScore = stage.goalScore;
    goals.goalRows = stage.goalRows;
    goals.initRows = stage.initRows;
    goals.timeLimitSec = stage.timeLimitSec;
    goals.starScores = stage.starScores;
    return goals;
}

void SimReport::add(const StageStats& stats, const StageGoals& goals) {
    mRows.push_back(Row{stats, goals});
}

std::string SimReport::goalText(const StageGoals& goals) {
    if (goals.goalRows > 0) return simFormat("%d rows", goals.goalRows - goals.initRows);
    if (goals.goalScore > 0) return simFormat("%d pts", goals.goalScore);
    return "-";
}

std::string SimReport::table() const {
    std::string out = simFormat("bot %s, %d games per stage from seed %ld, %.2f s to think\n",
                                mRun.strength.c_str(), mRun.games, mRun.seed, mRun.thinkSec);
    out += simFormat("%-5s %4s %-9s %6s %6s %5s %-11s %7s %7s %7s %7s %7s %5s %6s %6s %7s\n",
                     "stage", "no", "goal", "star2", "star3", "clear", "stars 0/1/2/3", "mean",
                     "p10", "p50", "p90", "max", "rows", "secs", "fails", "speed");
    for (const Row& row : mRows) {
        const StageStats& s = row.stats;
        out += simFormat(
            "%-5s %4d %-9s %6d %6d %4.0f%% %2d/%2d/%2d/%2d %7.0f %7d %7d %7d %7d %5.1f "
            "%6.1f %6d %6.0fx\n",
            s.label().c_str(), row.goals.stageNo, goalText(row.goals).c_str(), star(row.goals, 1),
            star(row.goals, 2), 100.0 * s.clearRate(), s.starCount(0), s.starCount(1),
            s.starCount(2), s.starCount(3), s.meanScore(), s.scorePercentile(10),
            s.scorePercentile(50), s.scorePercentile(90), s.scorePercentile(100), s.meanRows(),
            s.meanPlaySeconds(), s.failures(), s.speedUp());
    }
    return out;
}

std::string SimReport::csv() const {
    std::string out =
        "stage,stageNo,games,clearRate,meanStars,stars0,stars1,stars2,stars3,meanScore,p10,p50,"
        "p90,maxScore,meanRows,meanSeconds,failures,timeouts,errors,speedUp,star2,star3,"
        "goalScore,goalRows\n";
    for (const Row& row : mRows) {
        const StageStats& s = row.stats;
        out += simFormat(
            "%s,%d,%d,%.4f,%.3f,%d,%d,%d,%d,%.1f,%d,%d,%d,%d,%.2f,%.2f,%d,%d,%d,%.1f,%d,%d,"
            "%d,%d\n",
            s.label().c_str(), row.goals.stageNo, s.games(), s.clearRate(), s.meanStars(),
            s.starCount(0), s.starCount(1), s.starCount(2), s.starCount(3), s.meanScore(),
            s.scorePercentile(10), s.scorePercentile(50), s.scorePercentile(90),
            s.scorePercentile(100), s.meanRows(), s.meanPlaySeconds(), s.failures(), s.timeouts(),
            s.errors(), s.speedUp(), star(row.goals, 1), star(row.goals, 2), row.goals.goalScore,
            std::max(0, row.goals.goalRows - row.goals.initRows));
    }
    return out;
}

std::string SimReport::json() const {
    nlohmann::ordered_json root;
    root["strength"] = mRun.strength;
    root["games"] = mRun.games;
    root["seed"] = mRun.seed;
    root["thinkSec"] = mRun.thinkSec;
    nlohmann::ordered_json stages = nlohmann::ordered_json::array();
    for (const Row& row : mRows) {
        const StageStats& s = row.stats;
        nlohmann::ordered_json item;
        item["stage"] = s.label();
        item["stageNo"] = row.goals.stageNo;
        item["games"] = s.games();
        item["clearRate"] = s.clearRate();
        item["meanStars"] = s.meanStars();
        item["stars"] = {s.starCount(0), s.starCount(1), s.starCount(2), s.starCount(3)};
        item["score"] = {{"mean", s.meanScore()},
                         {"p10", s.scorePercentile(10)},
                         {"p50", s.scorePercentile(50)},
                         {"p90", s.scorePercentile(90)},
                         {"max", s.scorePercentile(100)}};
        item["meanRows"] = s.meanRows();
        item["meanSeconds"] = s.meanPlaySeconds();
        item["failures"] = s.failures();
        item["timeouts"] = s.timeouts();
        item["errors"] = s.errors();
        item["speedUp"] = s.speedUp();
        item["starScores"] = row.goals.starScores;
        item["goalScore"] = row.goals.goalScore;
        item["goalRows"] = std::max(0, row.goals.goalRows - row.goals.initRows);
        stages.push_back(std::move(item));
    }
    root["stages"] = std::move(stages);
    return root.dump(2) + "\n";
}
