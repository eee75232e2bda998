// Command-line parsing of the desktop game, strict: a bad value is an error, never a guess.
#include "host/desktop/app/LaunchOptions.h"

#include <charconv>
#include <cmath>

namespace {

// Turns the argument list into a LaunchOptions in one pass, then checks which options go together.
// The number helpers accept a text only when the whole of it is a number; range checks are left to
// parse(). The first problem ends parsing with a message in `error`, and the caller's options are
// written only on success. The order of options does not matter, and of a repeated one the last
// value counts.
bool parseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

// from_chars also reads "inf" and "nan", so isfinite() has to refuse them: a NaN would pass the
// --after range check, as both `< 0` and `> 3600` are false for it. Trailing text such as "2s"
// fails because ptr stops before the end.
bool parseSeconds(const std::string& text, float& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty() && std::isfinite(value);
}

}  // namespace

// --help returns at once, before later arguments are read and before the combination checks below;
// `options` then stays as the caller passed it.
LaunchOptions::ParseResult LaunchOptions::parse(const std::vector<std::string>& args,
                                                LaunchOptions& options, std::string& error) {
    LaunchOptions o;
    // afterGiven is needed because 0 is both the default of screenshotAfter and a valid --after
    // value, so the field alone cannot tell whether the option was given.
    bool stageGiven = false, afterGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument whatever it looks like and moves `i` past it, so the loop does
        // not read it again as an option. "--lang --stats" thus yields the value "--stats", which
        // the language check refuses.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            return ParseResult::HELP;
        } else if (arg == "--mode") {
            if (!value(v)) return ParseResult::ERROR;
            static const char* const MODES[] = {"tutorial", "timeattack", "endless", "relax"};
            // -2 means no match, since -1 is already the tutorial. The order of MODES fixes the
            // indices: "tutorial" at 0 gives -1, "relax" at 3 gives 2.
            int index = -2;
            for (int m = 0; m < 4; ++m) {
                if (v == MODES[m]) index = m - 1;
            }
            if (index == -2) {
                error = "--mode must be tutorial, timeattack, endless or relax, not \"" + v + "\"";
                return ParseResult::ERROR;
            }
            o.mode = v;
            o.gameIndex = index;
            // --mode alone also counts as choosing a stage: the first one, unless --stage says
            // otherwise.
            o.stageChosen = true;
        } else if (arg == "--stage") {
            if (!value(v)) return ParseResult::ERROR;
            int stage = 0;
            // parseInt accepts a minus sign, so the lower bound matters as much as the upper one.
            if (!parseInt(v, stage) || stage < 1 || stage > 5) {
                error = "--stage must be a number from 1 to 5, not \"" + v + "\"";
                return ParseResult::ERROR;
            }
            o.stageIndex = stage - 1;
            stageGiven = o.stageChosen = true;
        } else if (arg == "--lang") {
            if (!value(v)) return ParseResult::ERROR;
            if (v != "ja" && v != "en") {
                error = "--lang must be ja or en, not \"" + v + "\"";
                return ParseResult::ERROR;
            }
            o.lang = v;
        } else if (arg == "--size") {
            if (!value(v)) return ParseResult::ERROR;
            const size_t x = v.find('x');
            int w = 0, h = 0;
            // The search result is tested first because substr(npos + 1) would start again at 0.
            // The split is at the first 'x': "576x1024" gives 576 and 1024, while "576x1024x2"
            // leaves "1024x2", which parseInt refuses.
            if (x == std::string::npos || !parseInt(v.substr(0, x), w) ||
                !parseInt(v.substr(x + 1), h) || w < 1 || h < 1 || w > MAX_WINDOW_SIDE ||
                h > MAX_WINDOW_SIDE) {
                error = "--size must be WIDTHxHEIGHT in pixels (1 to 8192 each), not \"" + v + "\"";
                return ParseResult::ERROR;
            }
            o.width = w;
            o.height = h;
        } else if (arg == "--stats") {
            o.stats = true;
        } else if (arg == "--screenshot") {
            if (!value(v)) return ParseResult::ERROR;
            if (v.empty()) {
                error = "--screenshot needs a file name";
                return ParseResult::ERROR;
            }
            o.screenshotPath = v;
        } else if (arg == "--after") {
            if (!value(v)) return ParseResult::ERROR;
            if (!parseSeconds(v, o.screenshotAfter) || o.screenshotAfter < 0 ||
                o.screenshotAfter > 3600) {
                error = "--after must be a number of seconds from 0 to 3600, not \"" + v + "\"";
                return ParseResult::ERROR;
            }
            afterGiven = true;
        } else if (arg == "--virtual-time") {
            o.virtualTime = true;
        } else if (arg == "--record" || arg == "--replay") {
            if (!value(v)) return ParseResult::ERROR;
            if (v.empty()) {
                error = arg + " needs a file name";
                return ParseResult::ERROR;
            }
            (arg == "--record" ? o.recordPath : o.replayPath) = v;
        } else if (arg == "--check-scene") {
            o.checkScene = true;
        } else if (arg == "--show") {
            if (!value(v)) return ParseResult::ERROR;
            // The message below repeats this list by hand, so a new widget name has to go into
            // both.
            if (v != "error" && v != "menu" && v != "toast" && v != "loading" && v != "title" &&
                v != "share" && v != "settings" && v != "help" && v != "info" && v != "pause" &&
                v != "result" && v != "result-failed") {
                error =
                    "--show must be error, menu, toast, loading, title, share, settings, help, "
                    "info, pause, result or result-failed, not \"" +
                    v + "\"";
                return ParseResult::ERROR;
            }
            o.showWidget = v;
        } else {
            error = "unknown option \"" + arg + "\" (see --help)";
            return ParseResult::ERROR;
        }
    }
    // Checked after the loop because --mode may follow --stage. "--stage 3" alone fails, as the
    // mode is still the default tutorial; "--stage 3 --mode endless" passes.
    if (o.gameIndex == -1 && stageGiven && o.stageIndex != 0) {
        error = "the tutorial has only stage 1";
        return ParseResult::ERROR;
    }
    if (afterGiven && o.screenshotPath.empty()) {
        error = "--after goes with --screenshot FILE";
        return ParseResult::ERROR;
    }
    if (!o.recordPath.empty() && !o.replayPath.empty()) {
        error = "--record and --replay cannot go together";
        return ParseResult::ERROR;
    }
    // stageChosen is set by --mode as well as --stage, so this one test covers both.
    if (!o.replayPath.empty() && o.stageChosen) {
        error = "--replay plays the mode and stage of its file: leave out --mode and --stage";
        return ParseResult::ERROR;
    }
    options = o;
    return ParseResult::RUN;
}

// The defaults and ranges here are typed in by hand and must follow the fields and checks they
// describe. The hidden options --check-scene and --show are left out.
std::string LaunchOptions::usage() {
    return "Usage: droppiece [options]\n"
           "  --mode tutorial|timeattack|endless|relax   the mode to play (default tutorial)\n"
           "  --stage 1..5                               the stage of that mode (default 1)\n"
           "  --lang ja|en                               the game's language (default: locale)\n"
           "  --size WxH                                 window size in pixels (default 576x1024)\n"
           "  --stats                                    overlay: frames per second, CPU ms per\n"
           "                                             frame, draw calls, memory\n"
           "  --screenshot FILE --after SECONDS          run that long, save a PNG, exit\n"
           "  --virtual-time                             screenshot runs step 1/60 s per frame\n"
           "                                             instead of following the wall clock,\n"
           "                                             standing still while the server answers\n"
           "  --record FILE                              write the game you play to FILE\n"
           "  --replay FILE                              play the game recorded in FILE\n"
           "  --help                                     this list\n";
}
