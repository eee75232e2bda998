// A sound described as text: voices (instruments) and the notes they play, kept in
// resources/sound-src/ and turned into audio at build time.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace sfx {

enum class Wave { SINE, TRIANGLE, SQUARE, SAW, NOISE };

struct Voice {
    Wave wave = Wave::SINE;
    double gain = 0.3;
    double attack = 0.005;  // seconds
    double decay = 0.08;
    double sustain = 0.7;  // level, 0..1
    double release = 0.08;
    double vibratoHz = 0;
    double vibratoDepth = 0;  // fraction of the frequency
    double duty = 0.5;        // square waves
    double pan = 0;           // unused in mono, kept for recipes written for stereo
};

struct Note {
    double start = 0;   // seconds
    double length = 0;  // seconds the note is held (release follows)
    double fromHz = 0;  // 0 = rest
    double toHz = 0;    // glide target (same as fromHz when none)
    double velocity = 1;
    std::string voice;
};

// The recipe format, one statement per line ('#' starts a comment):
//   tempo 132                     beats per minute for note lengths (default 120)
//   loop 16                       a seamless loop this many beats long (music)
//   voice NAME key=value ...      wave=sine|triangle|square|saw|noise gain attack decay sustain
//                                 release vibrato=HZ:DEPTH duty
//   play NAME TOKEN ...           appends notes to NAME's line; a token is PITCH:BEATS, where
//                                 PITCH is a note (C4, F#5, Bb3), a frequency (880), a glide
//                                 (C5>G5, 400>1200), a chord (C4+E4+G4) or r (rest); "!0.6"
//                                 after the beats sets the velocity
//   at BEATS                      moves every line's write position to this beat (layering)
// Errors name the file and line.
class SfxRecipe {
  public:
    bool parse(const std::string& text, const std::string& source);

    const std::map<std::string, Voice>& voices() const { return mVoices; }
    const std::vector<Note>& notes() const { return mNotes; }
    // Seconds the sound lasts: the loop length, or the end of the last release.
    double duration() const;
    bool isLoop() const { return mLoopBeats > 0; }
    double loopSeconds() const { return mLoopBeats * 60.0 / mTempo; }
    const std::string& error() const { return mError; }

    // "A4" -> 440; false for text that is no note.
    static bool noteFrequency(const std::string& name, double& hz);

  private:
    bool fail(int line, const std::string& why);
    bool parsePitch(const std::string& text, std::vector<std::pair<double, double>>& pitches);

    std::string mSource;
    std::string mError;
    double mTempo = 120;
    double mLoopBeats = 0;
    std::map<std::string, Voice> mVoices;
    std::map<std::string, double> mCursor;  // beats written on each voice's line
    std::vector<Note> mNotes;
};

}  // namespace sfx
