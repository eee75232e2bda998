// Parsing sound recipes.
#include "tools/sfx/SfxRecipe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace sfx {
namespace {

// Reads a recipe line by line into voices and a flat list of notes timed in seconds. Each voice
// has a write position in beats, which `play` fills and moves on and `at` sets. Order in the text
// matters: a voice must be defined before it plays, and a note gets its seconds from the tempo
// read up to then. The first bad statement stops the parse with an error. Notes refer to their
// voice by name, so its settings are looked up later.
bool toNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, by)) parts.push_back(part);
    return parts;
}

}  // namespace

// Works out the MIDI number and from it the equal-tempered frequency, with A4 (69) at 440 Hz. C4
// is (4 + 1) * 12 + 0 = 60, so 440 * 2^(-9/12) = 261.63 Hz. `hz` is written only on success, and
// parsePitch then tries text that is no note as a plain number.
bool SfxRecipe::noteFrequency(const std::string& name, double& hz) {
    static const int SEMITONE[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    if (name.size() < 2) return false;
    char letter = name[0];
    if (letter < 'A' || letter > 'G') return false;
    int semitone = SEMITONE[letter - 'A'];
    size_t i = 1;
    if (name[i] == '#') {
        ++semitone;
        ++i;
    } else if (name[i] == 'b') {
        --semitone;
        ++i;
    }
    if (i >= name.size()) return false;
    char* end = nullptr;
    long octave = std::strtol(name.c_str() + i, &end, 10);
    if (*end != '\0' || octave < 0 || octave > 9) return false;
    const int midi = static_cast<int>((octave + 1) * 12 + semitone);
    hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

bool SfxRecipe::fail(int line, const std::string& why) {
    mError = mSource + ":" + std::to_string(line) + ": " + why;
    return false;
}

// Splits a chord at '+' and each member at '>', giving one start and end frequency per member:
// "C4+400>1200" gives (261.63, 261.63) and (400, 1200). A rest succeeds with no pitches, so the
// caller adds no note but still moves its position on.
bool SfxRecipe::parsePitch(const std::string& text,
                           std::vector<std::pair<double, double>>& pitches) {
    pitches.clear();
    if (text == "r") return true;
    for (const std::string& chordPart : split(text, '+')) {
        std::vector<std::string> glide = split(chordPart, '>');
        if (glide.empty() || glide.size() > 2) return false;
        double ends[2] = {0, 0};
        for (size_t k = 0; k < glide.size(); ++k) {
            if (!noteFrequency(glide[k], ends[k]) && !toNumber(glide[k], ends[k])) return false;
            // Zero is refused because the synthesiser divides the end frequency by the start and
            // raises the ratio to a power.
            if (ends[k] <= 0 || ends[k] > 20000) return false;
        }
        pitches.emplace_back(ends[0], glide.size() == 2 ? ends[1] : ends[0]);
    }
    return true;
}

bool SfxRecipe::parse(const std::string& text, const std::string& source) {
    mSource = source;
    mError.clear();
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line = raw.substr(0, raw.find('#'));
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword)) continue;
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        if (keyword == "tempo" || keyword == "loop" || keyword == "at") {
            double v = 0;
            if (args.size() != 1 || !toNumber(args[0], v) || v < 0 ||
                (keyword == "tempo" && v <= 0)) {
                return fail(lineNo, keyword + " needs one number");
            }
            if (keyword == "tempo") mTempo = v;
            if (keyword == "loop") mLoopBeats = v;
            if (keyword == "at") {
                // Voices defined further down are not in the map yet and will start at beat 0.
                for (auto& [name, cursor] : mCursor) cursor = v;
            }
        } else if (keyword == "voice") {
            if (args.empty()) return fail(lineNo, "voice needs a name");
            Voice voice;
            for (size_t k = 1; k < args.size(); ++k) {
                size_t eq = args[k].find('=');
                if (eq == std::string::npos) return fail(lineNo, "expected key=value: " + args[k]);
                std::string key = args[k].substr(0, eq), value = args[k].substr(eq + 1);
                double number = 0;
                if (key == "wave") {
                    static const std::map<std::string, Wave> WAVES = {{"sine", Wave::SINE},
                                                                      {"triangle", Wave::TRIANGLE},
                                                                      {"square", Wave::SQUARE},
                                                                      {"saw", Wave::SAW},
                                                                      {"noise", Wave::NOISE}};
                    auto found = WAVES.find(value);
                    if (found == WAVES.end()) return fail(lineNo, "unknown wave " + value);
                    voice.wave = found->second;
                } else if (key == "vibrato") {
                    std::vector<std::string> p = split(value, ':');
                    if (p.size() != 2 || !toNumber(p[0], voice.vibratoHz) ||
                        !toNumber(p[1], voice.vibratoDepth)) {
                        return fail(lineNo, "vibrato=HZ:DEPTH");
                    }
                } else if (!toNumber(value, number) || number < 0) {
                    return fail(lineNo, "bad number for " + key + ": " + value);
                } else if (key == "gain") {
                    voice.gain = number;
                } else if (key == "attack") {
                    voice.attack = number;
                } else if (key == "decay") {
                    voice.decay = number;
                } else if (key == "sustain") {
                    voice.sustain = std::min(number, 1.0);
                } else if (key == "release") {
                    voice.release = number;
                } else if (key == "duty") {
                    // Kept off 0 and 1, where the square wave would be one constant level with no
                    // tone.
                    voice.duty = std::clamp(number, 0.05, 0.95);
                } else {
                    return fail(lineNo, "unknown voice setting " + key);
                }
            }
            mVoices[args[0]] = voice;
            // emplace leaves an existing position alone, so defining a voice again changes its
            // settings, even for notes already stored, but not where it writes next.
            mCursor.emplace(args[0], 0.0);
        } else if (keyword == "play") {
            if (args.empty() || !mVoices.count(args[0])) {
                return fail(lineNo, "play needs a voice defined above");
            }
            double& cursor = mCursor[args[0]];
            for (size_t k = 1; k < args.size(); ++k) {
                std::string token = args[k];
                double velocity = 1;
                // "C5>G5:0.5!0.6" is taken apart from the right: velocity 0.6, then 0.5 beats,
                // then the pitch C5>G5. The velocity goes first because the beats must be a number
                // right up to the end of the token.
                size_t bang = token.find('!');
                if (bang != std::string::npos) {
                    if (!toNumber(token.substr(bang + 1), velocity)) {
                        return fail(lineNo, "bad velocity in " + args[k]);
                    }
                    token = token.substr(0, bang);
                }
                size_t colon = token.rfind(':');
                double beats = 0;
                if (colon == std::string::npos || !toNumber(token.substr(colon + 1), beats) ||
                    beats <= 0) {
                    return fail(lineNo, "expected PITCH:BEATS, got " + args[k]);
                }
                std::vector<std::pair<double, double>> pitches;
                if (!parsePitch(token.substr(0, colon), pitches)) {
                    return fail(lineNo, "bad pitch in " + args[k]);
                }
                // At 120 beats per minute a beat is 0.5 s, so a note at beat 4 starts at 2.0 s.
                // Notes stored before a later tempo line keep their seconds.
                const double seconds = 60.0 / mTempo;
                for (const auto& [from, to] : pitches) {
                    mNotes.push_back(
                        {cursor * seconds, beats * seconds, from, to, velocity, args[0]});
                }
                // Moved once per token, after all its pitches, so the notes of a chord start
                // together.
                cursor += beats;
            }
        } else {
            return fail(lineNo, "unknown statement " + keyword);
        }
    }
    if (mNotes.empty()) return fail(lineNo, "no notes");
    return true;
}

// A loop lasts its stated length even when notes ring past it. Otherwise all notes are searched,
// since voices overlap and the last one stored need not end last: start 2, length 0.5 and release
// 0.08 end at 2.58. at() finds the voice because parse refuses to play an undefined one.
double SfxRecipe::duration() const {
    if (isLoop()) return loopSeconds();
    double end = 0;
    for (const Note& n : mNotes) {
        end = std::max(end, n.start + n.length + mVoices.at(n.voice).release);
    }
    return end;
}

}  // namespace sfx
