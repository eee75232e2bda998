// The simulator's command line.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/sim/Bot.h"

struct SimOptions {
    enum class Format { TABLE, CSV, JSON };
    // One bot that plays every stage asked for: how well it looks, how long it thinks, how often
    // it slips.
    struct BotProfile {
        std::string name;
        Bot::Strength strength = Bot::Strength::LOOKAHEAD;
        float thinkSec = 0.1f;
        float mistakeRate = 0;
        // "lookahead", "human (lookahead, 15% wrong columns)" and the like.
        std::string description() const;
    };
    enum class ParseResult { RUN, HELP, ERROR };

    // (mode, stage index) pairs in the order given; every stage when the option is absent.
    std::vector<std::pair<int, int>> stages;
    int games = 20;
    long seed = 1;
    Bot::Strength strength = Bot::Strength::LOOKAHEAD;
    float thinkSec = 0.1f;
    // Chance of a tap in a wrong column.
    float mistakeRate = 0;
    // --human: a casual player's pace and slips.
    static constexpr float HUMAN_THINK_SEC = 1.5f;
    static constexpr float HUMAN_MISTAKE_RATE = 0.15f;
    float maxPlaySec = 900.0f;
    Format format = Format::TABLE;
    std::string outputPath;
    // -1: a progress bar when stderr is a terminal; 0 never; 1 always.
    int progress = -1;
    std::string saveReplaysDir;
    std::string replayPath;
    float designHeight = 568;
    bool verbose = false;
    // Games played side by side, each thread with its own headless game.
    int jobs = 1;
    // With replayPath: the state after every move as JSON lines, and the move to stop after
    // (-1: play to the end).
    std::string tracePath;
    int stopAfterMove = -1;
    // --bots: several bots, each playing every stage; empty: the one bot of --strength, --think
    // and --mistakes.
    std::vector<BotProfile> bots;
    // The balance report as HTML, written besides the usual output.
    std::string htmlPath;

    // The bots to play: those of --bots, or the one the other options describe.
    std::vector<BotProfile> botProfiles() const;
    // "random", "greedy", "lookahead" (at 0.1 s a tap) or "human" (a casual player:
    // the look-ahead bot at HUMAN_THINK_SEC with HUMAN_MISTAKE_RATE).
    static std::optional<BotProfile> botOfName(const std::string& name);

    static ParseResult parse(const std::vector<std::string>& args, SimOptions& options,
                             std::string& error);
    static std::string usage();

    // Every stage: the tutorial, then the three modes in order.
    static std::vector<std::pair<int, int>> allStages();
    // Stages named by one item of --stages ("all", "ta", "TA-3", "203", ...); empty when the name
    // means nothing.
    static std::vector<std::pair<int, int>> stagesOfName(const std::string& name);
    // "TUT", "TA-1" ... "RX-5".
    static std::string stageLabel(int gameIndex, int stageIndex);
};
