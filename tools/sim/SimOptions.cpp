// Parsing the simulator's command line.
#include "tools/sim/SimOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace {

const char* const MODE_PREFIXES[] = {"TA", "EL", "RX"};

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

template <class T>
bool parseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

bool parseFloat(const std::string& text, float& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

}  // namespace

std::string SimOptions::stageLabel(int gameIndex, int stageIndex) {
    if (gameIndex < 0) return "TUT";
    return std::string(MODE_PREFIXES[std::clamp(gameIndex, 0, 2)]) + "-" +
           std::to_string(stageIndex + 1);
}

std::string SimOptions::BotProfile::description() const {
    const std::string strengthText = Bot::strengthName(strength);
    if (name == strengthText && mistakeRate <= 0) return name;
    std::string out = name + " (" + strengthText;
    if (mistakeRate > 0) {
        char text[64];
        std::snprintf(text, sizeof text, ", %.0f%% wrong columns", 100.0 * mistakeRate);
        out += text;
    }
    return out + ")";
}

std::optional<SimOptions::BotProfile> SimOptions::botOfName(const std::string& name) {
    BotProfile bot;
    bot.name = name;
    if (name == "human") {
        bot.thinkSec = HUMAN_THINK_SEC;
        bot.mistakeRate = HUMAN_MISTAKE_RATE;
        return bot;
    }
    std::optional<Bot::Strength> strength = Bot::strengthOfName(name);
    // Names only: the numbers --strength also takes would make unclear labels.
    if (!strength || name.empty() || (name[0] >= '0' && name[0] <= '9')) return std::nullopt;
    bot.strength = *strength;
    return bot;
}

std::vector<SimOptions::BotProfile> SimOptions::botProfiles() const {
    if (!bots.empty()) return bots;
    BotProfile bot;
    bot.name = Bot::strengthName(strength);
    bot.strength = strength;
    bot.thinkSec = thinkSec;
    bot.mistakeRate = mistakeRate;
    return {bot};
}

std::vector<std::pair<int, int>> SimOptions::allStages() {
    std::vector<std::pair<int, int>> stages{{-1, 0}};
    for (int mode = 0; mode < 3; ++mode) {
        for (int index = 0; index < 5; ++index) stages.emplace_back(mode, index);
    }
    return stages;
}

std::vector<std::pair<int, int>> SimOptions::stagesOfName(const std::string& raw) {
    const std::string name = upper(raw);
    if (name == "ALL") return allStages();
    if (name == "TUT" || name == "TUTORIAL" || name == "0") return {{-1, 0}};
    for (int mode = 0; mode < 3; ++mode) {
        const std::string prefix = MODE_PREFIXES[mode];
        if (name == prefix) {
            std::vector<std::pair<int, int>> stages;
            for (int index = 0; index < 5; ++index) stages.emplace_back(mode, index);
            return stages;
        }
        // "TA-3" or "TA3".
        if (name.rfind(prefix, 0) == 0) {
            std::string rest = name.substr(prefix.size());
            if (!rest.empty() && rest[0] == '-') rest.erase(0, 1);
            int number = 0;
            if (parseNumber(rest, number) && number >= 1 && number <= 5)
                return {{mode, number - 1}};
            return {};
        }
    }
    // Stage numbers: 101..105, 201..205, 301..305.
    int number = 0;
    if (parseNumber(name, number) && number / 100 >= 1 && number / 100 <= 3 && number % 100 >= 1 &&
        number % 100 <= 5) {
        return {{number / 100 - 1, number % 100 - 1}};
    }
    return {};
}

std::string SimOptions::usage() {
    return "usage: droppiece-sim [options]\n"
           "  Plays stages headless in virtual time with a bot and prints, per stage, the clear\n"
           "  rate, stars, score (mean and percentiles), rows added, game length and speed.\n"
           "  --stages LIST       comma-separated: all (default), tut, ta, el, rx, TA-1..RX-5 or\n"
           "                      stage numbers (101..305)\n"
           "  --games N           games per stage (default 20)\n"
           "  --seed S            seed of the first game; game g of a stage uses S + g (default "
           "1)\n"
           "  --strength NAME     random, greedy or lookahead (default lookahead)\n"
           "  --think SEC         the bot's pause before each tap, once the well is still (0.1)\n"
           "  --mistakes P        chance (0..1) of a tap in a wrong column (default 0)\n"
           "  --human             a casual player: --think 1.5 --mistakes 0.15\n"
           "  --bots LIST         several bots one after the other, comma-separated: random,\n"
           "                      greedy, lookahead (0.1 s a tap) and human (the look-ahead\n"
           "                      bot at a casual player's pace, with slips)\n"
           "  --html FILE         also write the balance report to FILE: charts of the clear\n"
           "                      rate, stars and scores per mode and bot\n"
           "  --max-seconds SEC   stop a game after this much play (default 900)\n"
           "  --table | --csv | --json   output format (default table)\n"
           "  --output FILE       write the results to FILE instead of standard output\n"
           "  --progress | --no-progress  progress bar (default: when stderr is a terminal)\n"
           "  --save-replays DIR  write each game's replay to DIR/<stage>-<seed>.replay\n"
           "  --replay FILE       play a replay back; prints the final board, score and end\n"
           "                      reason, and compares them with the recorded outcome\n"
           "  --design 568|480    design height of the play screen (default 568)\n"
           "  --jobs N            play N games at a time on threads (default 1); the results\n"
           "                      are those of one thread\n"
           "  --trace FILE        with --replay: after every move, write the board, score,\n"
           "                      chain, rows and piece queue to FILE as one JSON line\n"
           "  --stop-after-move K with --replay: stop once move K has settled\n"
           "  --verbose           echo the game's error lines\n"
           "  --help\n";
}

SimOptions::ParseResult SimOptions::parse(const std::vector<std::string>& args, SimOptions& o,
                                          std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") return ParseResult::HELP;
        if (arg == "--stages") {
            if (!value(v)) return ParseResult::ERROR;
            o.stages.clear();
            size_t start = 0;
            while (start <= v.size()) {
                const size_t comma = std::min(v.find(',', start), v.size());
                const std::string item = v.substr(start, comma - start);
                std::vector<std::pair<int, int>> found = stagesOfName(item);
                if (found.empty()) {
                    error = "unknown stage \"" + item + "\"";
                    return ParseResult::ERROR;
                }
                for (const auto& stage : found) {
                    if (std::find(o.stages.begin(), o.stages.end(), stage) == o.stages.end()) {
                        o.stages.push_back(stage);
                    }
                }
                start = comma + 1;
            }
        } else if (arg == "--games") {
            if (!value(v)) return ParseResult::ERROR;
            if (!parseNumber(v, o.games) || o.games < 1) {
                error = "--games needs a whole number of at least 1, not \"" + v + "\"";
                return ParseResult::ERROR;
            }
        } else if (arg == "--seed") {
            if (!value(v)) return ParseResult::ERROR;
            if (!parseNumber(v, o.seed)) {
                error = "--seed needs a whole number, not \"" + v + "\"";
                return ParseResult::ERROR;
            }
        } else if (arg == "--strength") {
            if (!value(v)) return ParseResult::ERROR;
            std::optional<Bot::Strength> strength = Bot::strengthOfName(v);
            if (!strength) {
                error = "--strength is random, greedy or lookahead, not \"" + v + "\"";
                return ParseResult::ERROR;
            }
            o.strength = *strength;
        } else if (arg == "--think") {
            if (!value(v)) return ParseResult::ERROR;
            if (!parseFloat(v, o.thinkSec) || o.thinkSec < 0 || o.thinkSec > 10) {
                error = "--think needs seconds from 0 to 10, not \"" + v + "\"";
                return ParseResult::ERROR;
            }
        } else if (arg == "--mistakes") {
            if (!value(v)) return ParseResult::ERROR;
            if (!parseFloat(v, o.mistakeRate) || o.mistakeRate < 0 || o.mistakeRate > 1) {
                error = "--mistakes needs a chance from 0 to 1, not \"" + v + "\"";
                return ParseResult::ERROR;
            }
        } else if (arg == "--human") {
            o.thinkSec = HUMAN_THINK_SEC;
            o.mistakeRate = HUMAN_MISTAKE_RATE;
        } else if (arg == "--max-seconds") {
            if (!value(v)) return ParseResult::ERROR;
            if (!parseFloat(v, o.maxPlaySec) || o.maxPlaySec <= 0) {
                error = "--max-seconds needs a positive number, not \"" + v + "\"";
                return ParseResult::ERROR;
            }
        } else if (arg == "--table") {
            o.format = Format::TABLE;
        } else if (arg == "--csv") {
            o.format = Format::CSV;
        } else if (arg == "--json") {
            o.format = Format::JSON;
        } else if (arg == "--format") {
            if (!value(v)) return ParseResult::ERROR;
            if (v == "table") {
                o.format = Format::TABLE;
            } else if (v == "csv") {
                o.format = Format::CSV;
            } else if (v == "json") {
                o.format = Format::JSON;
            } else {
                error = "--format is table, csv or json, not \"" + v + "\"";
                return ParseResult::ERROR;
            }
        } else if (arg == "--output") {
            if (!value(o.outputPath)) return ParseResult::ERROR;
        } else if (arg == "--progress") {
            o.progress = 1;
        } else if (arg == "--no-progress") {
            o.progress = 0;
        } else if (arg == "--save-replays") {
            if (!value(o.saveReplaysDir)) return ParseResult::ERROR;
        } else if (arg == "--replay") {
            if (!value(o.replayPath)) return ParseResult::ERROR;
        } else if (arg == "--design") {
            if (!value(v)) return ParseResult::ERROR;
            if (v != "568" && v != "480") {
                error = "--design is 568 or 480, not \"" + v + "\"";
                return ParseResult::ERROR;
            }
            o.designHeight = v == "568" ? 568.0f : 480.0f;
        } else if (arg == "--verbose") {
            o.verbose = true;
        } else if (arg == "--jobs") {
            if (!value(v)) return ParseResult::ERROR;
            if (!parseNumber(v, o.jobs) || o.jobs < 1 || o.jobs > 256) {
                error = "--jobs needs a whole number from 1 to 256, not \"" + v + "\"";
                return ParseResult::ERROR;
            }
        } else if (arg == "--bots") {
            if (!value(v)) return ParseResult::ERROR;
            o.bots.clear();
            for (size_t start = 0; start <= v.size();) {
                const size_t comma = std::min(v.find(',', start), v.size());
                const std::string item = v.substr(start, comma - start);
                std::optional<BotProfile> bot = botOfName(item);
                if (!bot) {
                    error =
                        "--bots takes random, greedy, lookahead and human, not \"" + item + "\"";
                    return ParseResult::ERROR;
                }
                o.bots.push_back(*bot);
                start = comma + 1;
            }
        } else if (arg == "--html") {
            if (!value(o.htmlPath)) return ParseResult::ERROR;
        } else if (arg == "--trace") {
            if (!value(o.tracePath)) return ParseResult::ERROR;
        } else if (arg == "--stop-after-move") {
            if (!value(v)) return ParseResult::ERROR;
            if (!parseNumber(v, o.stopAfterMove) || o.stopAfterMove < 1) {
                error = "--stop-after-move needs a move number of at least 1, not \"" + v + "\"";
                return ParseResult::ERROR;
            }
        } else {
            error = "unknown option \"" + arg + "\"";
            return ParseResult::ERROR;
        }
    }
    if ((!o.tracePath.empty() || o.stopAfterMove > 0) && o.replayPath.empty()) {
        error = "--trace and --stop-after-move play a replay: add --replay FILE";
        return ParseResult::ERROR;
    }
    if (o.stages.empty()) o.stages = allStages();
    return ParseResult::RUN;
}
