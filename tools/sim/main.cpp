// droppiece-sim: plays stages headless with the balancing bot and prints what the games add up
// to, or plays a replay back.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Classes/play/Replay.h"
#include "Classes/puzzle/rules/StageCatalog.h"
#include "tools/sim/HtmlReport.h"
#include "tools/sim/ProgressBar.h"
#include "tools/sim/SimGame.h"
#include "tools/sim/SimOptions.h"
#include "tools/sim/SimReport.h"
#include "tools/sim/SimRunner.h"

namespace {

// Command line entry of the simulator: the parsed options lead either to playing a recorded replay
// back or to simulating stages with one or more bots. For stages, each bot's games are planned,
// run and folded into a report, whose text is joined with the other bots' and written once at the
// end. A replay is instead compared with the outcome stored in it. Both paths return the exit
// status: 0 for success, 1 when games fail or a replay does not end as expected, 2 for bad
// arguments or files that cannot be read or written.
double wallNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// An empty path means standard output. Otherwise the file is replaced, and a failure to open it
// also shows in the check after the write, since a stream that did not open stays in a failed
// state.
bool writeOutput(const std::string& text, const std::string& path) {
    if (path.empty()) {
        std::fputs(text.c_str(), stdout);
        return true;
    }
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) {
        std::fprintf(stderr, "droppiece-sim: cannot write \"%s\"\n", path.c_str());
        return false;
    }
    return true;
}

int runReplay(const SimOptions& options) {
    // The replay's own design: its touches were made on it.
    std::optional<Replay> replay;
    {
        // Reading the file needs no engine beyond the file utilities.
        std::ifstream in(options.replayPath, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "droppiece-sim: cannot read \"%s\"\n", options.replayPath.c_str());
            return 2;
        }
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        replay = Replay::fromJson(text, "\"" + options.replayPath + "\"");
    }
    if (!replay) return 2;
    // The environment takes its design height from the replay and not from the options, so the
    // replay has to be parsed first.
    HeadlessGame environment(SimGame::environmentConfig(replay->design.height, true));
    std::ofstream traceFile;
    SimGame::Trace trace;
    trace.stopAfterMove = options.stopAfterMove;
    if (!options.tracePath.empty()) {
        // Opened before the game is played, so a path that cannot be written ends the run before
        // any time is spent on it.
        traceFile.open(options.tracePath, std::ios::binary | std::ios::trunc);
        if (!traceFile) {
            std::fprintf(stderr, "droppiece-sim: cannot write \"%s\"\n", options.tracePath.c_str());
            return 2;
        }
        // The callback holds a reference to traceFile, which therefore has to outlive the
        // playback. One line of JSON is written per reported move.
        trace.onMove = [&traceFile](const SimGame::MoveState& state) {
            traceFile << state.toJsonLine() << '\n';
        };
    }
    // Playback gets a null trace unless there is something to write or a move to stop after.
    const bool traced = trace.onMove || trace.stopAfterMove > 0;
    std::optional<Replay::Outcome> outcome =
        SimGame::playBack(environment, *replay, traced ? &trace : nullptr);
    if (traceFile.is_open()) {
        // Flushing pushes the buffered lines out, so a write that failed late, such as on a full
        // disk, shows in the stream state checked next.
        traceFile.flush();
        if (!traceFile) {
            std::fprintf(stderr, "droppiece-sim: cannot write \"%s\"\n", options.tracePath.c_str());
            return 2;
        }
    }
    if (!outcome) {
        std::fprintf(stderr, "droppiece-sim: the play screen could not be built\n");
        return 1;
    }
    std::printf("%s seed %ld, %zu touches\n",
                SimOptions::stageLabel(replay->gameIndex, replay->stageIndex).c_str(), replay->seed,
                replay->touches.size());
    for (const std::string& line : outcome->board) std::printf("%s\n", line.c_str());
    // Frames count as sixtieths of a second: 150 frames print as 2.50 s. An empty reason means the
    // game had not ended when playback stopped.
    std::printf("score %d, stars %d, cleared %s, rows %d, end %s after %.2f s\n", outcome->score,
                outcome->stars, outcome->cleared ? "yes" : "no", outcome->addRows,
                outcome->reason.empty() ? "(still running)" : outcome->reason.c_str(),
                outcome->frames / 60.0);
    // Stopped on purpose: there is no end to compare.
    if (options.stopAfterMove > 0 && outcome->reason.empty()) return 0;
    // With no recorded outcome there is nothing to compare, so the status only tells whether the
    // game reached an end.
    if (!replay->outcome) return outcome->reason.empty() ? 1 : 0;
    const std::vector<std::string> diffs = Replay::compareOutcomes(*replay->outcome, *outcome);
    if (diffs.empty()) {
        std::printf("the recorded outcome is reproduced exactly\n");
        return 0;
    }
    std::printf("the recorded outcome differs:\n");
    for (const std::string& diff : diffs) std::printf("  %s\n", diff.c_str());
    return 1;
}

// One bot's games of every stage asked for, reported in the chosen format.
void runBot(const SimOptions& options, const SimOptions::BotProfile& bot, std::string& text,
            SimReport& report, int& failedGames, std::string& firstError) {
    // A copy with this bot's settings in place of the general ones, since the plan reads strength,
    // thinking time and mistake rate from the options.
    SimOptions played = options;
    played.strength = bot.strength;
    played.thinkSec = bot.thinkSec;
    played.mistakeRate = bot.mistakeRate;
    const std::vector<SimGame::Setup> setups = SimRunner::plan(played);
    const int total = static_cast<int>(setups.size());
    // A value of 1 forces the bar on, a negative one shows it only when stderr is a terminal, and
    // 0 turns it off.
    const bool showProgress =
        options.progress == 1 || (options.progress < 0 && ProgressBar::isTerminal(stderr));
    ProgressBar progress(total, showProgress);
    const double wallStart = wallNow();
    SimRunner::Run run = SimRunner::run(
        setups, options.jobs, SimGame::environmentConfig(options.designHeight, options.verbose),
        [&](int done, const std::string& label) { progress.update(done, label); });
    double virtualSeconds = 0;
    int done = 0;
    size_t index = 0;
    // These loops must walk stages and games in the same order as SimRunner::plan, because index
    // alone links a result to its stage. With 2 stages of 3 games, index 3 is the first game of
    // the second stage.
    for (const auto& [gameIndex, stageIndex] : options.stages) {
        const std::string label = SimOptions::stageLabel(gameIndex, stageIndex);
        StageStats stats(gameIndex, stageIndex, label);
        for (int g = 0; g < options.games; ++g, ++index) {
            SimGame::Result& game = run.results[index];
            // Counted across all bots, as the caller passes the same counter each time; it decides
            // the exit status in the end.
            if (game.outcome.reason == "error") ++failedGames;
            virtualSeconds += game.virtualSeconds;
            stats.add(game);
            // The file name joins the stage label and the seed. Seeds differ within a stage, so
            // its games do not overwrite one another during one bot's run.
            if (game.replay) {
                const std::string path = options.saveReplaysDir + "/" + label + "-" +
                                         std::to_string(game.setup.seed) + ".replay";
                game.replay->save(path);
            }
            ++done;
        }
        report.add(stats, SimReport::goalsOf(gameIndex, stageIndex));
    }
    progress.finish();
    const double wall = wallNow() - wallStart;
    // Keeps the error of the earliest bot that had one; later bots do not replace it.
    if (firstError.empty() && !run.firstErrors.empty()) firstError = run.firstErrors.front();

    switch (options.format) {
        case SimOptions::Format::TABLE:
            text = report.table();
            {
                char summary[200];
                // The two rates are guarded against a wall time of 0. As an example, 50 games with
                // 6000 virtual seconds in 10 s print 600x real time and 5.0 games/s.
                std::snprintf(summary, sizeof summary,
                              "\n%d games, %.0f s of virtual time in %.2f s (%.0fx real time, "
                              "%.1f games/s on %d thread%s)\n",
                              done, virtualSeconds, wall, wall > 0 ? virtualSeconds / wall : 0.0,
                              wall > 0 ? done / wall : 0.0, options.jobs,
                              options.jobs == 1 ? "" : "s");
                text += summary;
            }
            break;
        case SimOptions::Format::CSV:
            text = report.csv();
            break;
        case SimOptions::Format::JSON:
            text = report.json();
            break;
    }
}

int runStages(const SimOptions& options) {
    if (!options.saveReplaysDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.saveReplaysDir, ec);
    }
    const std::vector<SimOptions::BotProfile> bots = options.botProfiles();
    HtmlReport html;
    std::string text;
    int failedGames = 0;
    std::string firstError;
    for (size_t b = 0; b < bots.size(); ++b) {
        const SimOptions::BotProfile& bot = bots[b];
        // The full description names the bot when there are several or when bots were listed in
        // the options; otherwise the strength name is enough.
        SimReport report(SimReport::Run{bots.size() > 1 || !options.bots.empty()
                                            ? bot.description()
                                            : std::string(Bot::strengthName(bot.strength)),
                                        options.games, options.seed, bot.thinkSec});
        std::string part;
        runBot(options, bot, part, report, failedGames, firstError);
        // Several tables, or several CSV blocks, follow one another; JSON becomes a list.
        if (options.format == SimOptions::Format::JSON && bots.size() > 1) {
            // Each part loses its last character so that the comma or closing bracket can follow
            // it. Two parts A and B become "[", A, ",", B, "]", each separator on its own line
            // break; a single bot's JSON stays as it is, without a list around it.
            text += (b == 0 ? "[\n" : ",\n") + part.substr(0, part.size() - 1);
            if (b + 1 == bots.size()) text += "\n]\n";
        } else {
            text += (b > 0 ? "\n" : "") + part;
        }
        // Every bot's report is collected here, as both the closing note and the HTML page are
        // made from all of them.
        html.add(report);
    }
    // The note goes only under tables of several bots; in CSV or JSON it would break the format.
    if (options.format == SimOptions::Format::TABLE && bots.size() > 1) {
        text += "\n" + html.closingNote() + "\n";
    }
    if (!writeOutput(text, options.outputPath)) return 2;
    if (!options.htmlPath.empty()) {
        if (!writeOutput(html.html(), options.htmlPath)) return 2;
        // Goes to stderr so that it does not mix with a report printed on stdout.
        std::fprintf(stderr, "droppiece-sim: balance report in \"%s\"\n", options.htmlPath.c_str());
    }
    // Checked after the output is written, so the report is still delivered when some games
    // failed.
    if (failedGames > 0) {
        std::fprintf(stderr, "droppiece-sim: %d games could not be played", failedGames);
        if (!firstError.empty()) std::fprintf(stderr, "; first error: %s", firstError.c_str());
        std::fprintf(stderr, "\n");
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    SimOptions options;
    std::string error;
    // Starts at argv + 1 to leave out the program name. Help goes to stdout with status 0, while a
    // parse error puts its message and the usage on stderr with status 2.
    switch (SimOptions::parse(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        case SimOptions::ParseResult::HELP:
            std::fputs(SimOptions::usage().c_str(), stdout);
            return 0;
        case SimOptions::ParseResult::ERROR:
            std::fprintf(stderr, "droppiece-sim: %s\n%s", error.c_str(),
                         SimOptions::usage().c_str());
            return 2;
        case SimOptions::ParseResult::RUN:
            break;
    }
    // A replay path takes precedence: when one is given, no stages are simulated.
    return options.replayPath.empty() ? runStages(options) : runReplay(options);
}
