// The game's sounds: every name the game plays exists under android/sound/, decodes, and has a
// sensible length; and the recipe reader refuses bad recipes with the line named.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <string>

#include "tools/sfx/SfxRecipe.h"
#include "tools/sfx/SfxSynth.h"

namespace {

// Decodes sound files from start to end with libvorbisfile and judges length and loudness from the
// decoded samples, then drives the recipe parser and the synthesiser with short recipes held in
// strings. decode() returns a Decoded whose ok flag turns true when the stream reached its end
// without an error. The other two fields may hold partial results when ok is false, so callers
// check ok first. The recipe tests need no files: they compare parsed note times, rendered samples
// and error texts with values worked out by hand.
struct Decoded {
    bool ok = false;
    double seconds = 0;
    float peak = 0;
};

Decoded decode(const std::string& path) {
    Decoded d;
    OggVorbis_File file;
    // A file that is missing or is not Vorbis leaves the defaults in place, so ok stays false.
    // ov_clear is needed only after a successful open.
    if (ov_fopen(path.c_str(), &file) != 0) return d;
    // Link -1 asks for the length of the whole file, not of one logical stream in it.
    d.seconds = ov_time_total(&file, -1);
    float** pcm = nullptr;
    int section = 0;
    long got;
    // The result is samples per channel: 0 at the end of the file, negative for a damaged or
    // missing stretch. Either one stops the loop, and the last value tells them apart below.
    while ((got = ov_read_float(&file, &pcm, 4096, &section)) > 0) {
        // pcm[0] is the first channel, so the peak of a stereo file is read from that channel
        // alone.
        for (long i = 0; i < got; ++i) d.peak = std::max(d.peak, std::abs(pcm[0][i]));
    }
    d.ok = got == 0;
    ov_clear(&file);
    return d;
}

TEST(GameSoundTest, EverySoundNameDecodesWithASensibleLength) {
    struct Case {
        const char* name;
        double shortest;
        double longest;
    } cases[] = {{"se_bpop_1", 0.05, 1}, {"se_bpop_2", 0.05, 1},      {"se_start", 0.3, 3},
                 {"se_clear", 0.3, 3},   {"se_sp_get", 0.1, 2},       {"se_dailybonus", 0.3, 4},
                 {"se_star", 0.1, 2},    {"se_result_clear", 0.3, 4}, {"bgm_common", 15, 30},
                 {"bgm_02", 15, 30}};
    for (const Case& c : cases) {
        std::string path =
            std::string(DP_ART_RESOURCE_ROOT) + "/Published-iOS/android/sound/" + c.name + ".ogg";
        Decoded d = decode(path);
        ASSERT_TRUE(d.ok) << path;
        EXPECT_GE(d.seconds, c.shortest) << c.name;
        EXPECT_LE(d.seconds, c.longest) << c.name;
        EXPECT_GT(d.peak, 0.3f) << c.name << " is nearly silent";
        // Float decoding does not clamp, so a sound encoded too hot shows up here as a peak above
        // 1.
        EXPECT_LE(d.peak, 1.0f) << c.name << " clips";
    }
}

TEST(SfxRecipeTest, NotesAndLoopsComeOutAtTheRightTimes) {
    double hz = 0;
    ASSERT_TRUE(sfx::SfxRecipe::noteFrequency("A4", hz));
    EXPECT_NEAR(hz, 440, 1e-9);
    // C4 lies nine semitones below A4: 440 * 2^(-9/12) = 261.626. Bb3 is eleven below, which gives
    // 233.082.
    ASSERT_TRUE(sfx::SfxRecipe::noteFrequency("C4", hz));
    EXPECT_NEAR(hz, 261.626, 1e-3);
    ASSERT_TRUE(sfx::SfxRecipe::noteFrequency("Bb3", hz));
    EXPECT_NEAR(hz, 233.082, 1e-3);

    // At tempo 120 a beat is 0.5 s, so the two-beat rest puts the chord at 1.0 s and its two beats
    // last 1.0 s, up to the loop's end at 2.0 s. The 0.5 s release then has to wrap round to the
    // start.
    sfx::SfxRecipe recipe;
    ASSERT_TRUE(
        recipe.parse("tempo 120\nloop 4\nvoice v release=0.5\n"
                     "play v r:2 E4+G4:2  # the chord rings past the loop's end\n",
                     "loop.sfx"))
        << recipe.error();
    ASSERT_EQ(recipe.notes().size(), 2u);  // one per chord note; the rest only moves time on
    EXPECT_DOUBLE_EQ(recipe.notes()[1].start, 1.0);
    EXPECT_DOUBLE_EQ(recipe.notes()[1].length, 1.0);
    // A loop lasts exactly its beats, however far its last release rings.
    std::vector<float> samples = sfx::SfxSynth::render(recipe, 0.7f);
    EXPECT_EQ(samples.size(), static_cast<size_t>(2.0 * sfx::SfxSynth::SAMPLE_RATE));
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::abs(s));
    EXPECT_NEAR(peak, 0.7f, 1e-4);
    // Nothing is played in the first second, yet the chord's release folds onto the start, so
    // the loop joins without a gap.
    EXPECT_GT(std::abs(samples[100]) + std::abs(samples[200]) + std::abs(samples[300]), 0.f);
}

TEST(SfxRecipeTest, BadRecipesNameTheLine) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {{"voice v\nplay w C4:1\n", "bad.sfx:2: play needs a voice"},
                 {"voice v\nplay v H4:1\n", "bad.sfx:2: bad pitch"},
                 {"voice v\nplay v C4\n", "expected PITCH:BEATS"},
                 {"voice v\nplay v C4:0\n", "expected PITCH:BEATS"},
                 {"voice v wave=organ\n", "bad.sfx:1: unknown wave"},
                 {"voice v gain=-1\n", "bad number for gain"},
                 {"tempo 0\n", "tempo needs one number"},
                 {"voice v\n", "no notes"},
                 {"sing la\n", "unknown statement"}};
    // The expected text is searched for inside the error, so a row may give the file and line
    // prefix or just the message.
    for (const Case& c : cases) {
        sfx::SfxRecipe recipe;
        EXPECT_FALSE(recipe.parse(c.text, "bad.sfx")) << c.text;
        EXPECT_NE(recipe.error().find(c.expected), std::string::npos)
            << c.text << "-> " << recipe.error();
    }
}

}  // namespace
