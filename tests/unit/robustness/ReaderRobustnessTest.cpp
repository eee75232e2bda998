// Every data reader of the game run over a fixed list of damaged samples: none may crash, and a
// read that fails must have logged an error naming the file it was reading.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "Classes/account/MyHttpHelpers.h"
#include "Classes/play/Replay.h"
#include "Classes/shell/GameSettings.h"
#include "Classes/shell/StringTable.h"
#include "Mutations.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/headless/HeadlessEngine.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Json.h"
#include "engine/io/PropertyList.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/ParticleSystemQuad.h"
#include "tests/TestFiles.h"

namespace fs = std::filesystem;
using robustness::Mutation;
using robustness::Syntax;
using testfiles::readFile;

namespace {

std::string sourceDir() {
    // Without the variable, paths are relative to the working directory, so the tests then have to
    // be started from the root of the source tree.
    const char* root = std::getenv("DP_SOURCE_DIR");
    return root ? root : ".";
}

void writeFile(const fs::path& path, const std::string& bytes) {
    // Binary mode keeps line ends and zero bytes as the mutation made them. The stream closes when
    // the function returns, so the reader called next finds the complete file.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own engine object.
// Within a test the engine and its error list are shared by all cases, which is why the list is
// cleared before each read.
class ReaderRobustnessTest : public ::testing::Test {
  protected:
    // The sprite sheet and particle tests write into the writable directory and then load by bare
    // file name, so they depend on resources being looked up there.
    static engine::HeadlessEngine::Config headlessConfig() {
        engine::HeadlessEngine::Config config;
        config.manualClock = false;
        config.designWidth = 320;
        config.designHeight = 568;
        config.writablePrefix = "robustness";
        config.resourceRoot = "";
        config.resourcesInWritableDir = true;
        return config;
    }

    static std::string resource(const std::string& name) {
        // The check is an EXPECT because ASSERT can't be used in a function that returns a value.
        // A missing file therefore marks the test as failed but hands back an empty seed, and the
        // caller carries on with it.
        std::string text = readFile(fs::path(sourceDir()) / "resources/Published-iOS" / name);
        EXPECT_FALSE(text.empty()) << name << " is missing";
        return text;
    }

    // Runs `read` (true when the reader accepted the bytes) over every mutation of `seed` and
    // checks that a refusal was logged naming `sourceOf(case)`, and that sure damage is refused.
    // Returns how many cases the reader refused.
    size_t runAll(const std::string& seed, Syntax syntax, uint32_t rngSeed,
                  const std::function<bool(const Mutation&, size_t)>& read,
                  const std::function<std::string(size_t)>& sourceOf, bool blankIsError = true,
                  size_t budget = 300) {
        std::vector<Mutation> cases = robustness::mutate(seed, syntax, rngSeed, budget);
        size_t refused = 0;
        for (size_t i = 0; i < cases.size(); ++i) {
            const Mutation& mutation = cases[i];
            SCOPED_TRACE("case " + std::to_string(i) + " " + mutation.name);
            // Has to come before the read, or an error left by an earlier case could vouch for a
            // refusal that logged nothing.
            mErrors.clear();
            bool accepted = read(mutation, i);
            // Releases what the reader put in the autorelease pool, so objects don't pile up over
            // hundreds of cases. A read callback must not keep such an object for a later case
            // unless something else owns it.
            engine::AutoreleasePool::getInstance().clear();
            // The read has already run, so a crash on blank input still shows; just the checks on
            // its result are skipped. Zero bytes are not in this set, so the nul-bytes case is
            // judged like the others.
            if (!blankIsError && mutation.bytes.find_first_not_of(" \t\r\n") == std::string::npos) {
                continue;
            }
            if (mutation.surelyInvalid) {
                EXPECT_FALSE(accepted) << "damaged input accepted";
            }
            if (accepted) continue;
            ++refused;
            const std::string source = sourceOf(i);
            bool named = false;
            // One line with the name is enough; a reader may log further errors that lack it.
            for (const std::string& line : mErrors)
                named = named || line.find(source) != std::string::npos;
            EXPECT_TRUE(named) << "refused without an error naming \"" << source << "\""
                               << (mErrors.empty() ? " (nothing logged)" : ": " + mErrors.front());
        }
        return refused;
    }

    // Must stay the first of these members: they are initialised in the order of declaration, and
    // the next two ask the engine for their values.
    engine::HeadlessEngine mEngine{headlessConfig()};
    fs::path mDir = mEngine.writableDir();
    // A reference, so clearing it empties the engine's own list, and errors logged later show up
    // here without being fetched again.
    std::vector<std::string>& mErrors = mEngine.errors();

  private:
    engine::LogSink mPreviousSink;
};

TEST_F(ReaderRobustnessTest, PropertyListTextAndFiles) {
    const std::string seed = resource("sp_normal.plist");
    // Shows that the undamaged text is accepted. If it were not, every case would count as a
    // refusal and the run would say nothing about the damage.
    ASSERT_FALSE(engine::PropertyList::parseMap(seed, "seed").empty());
    // The third argument seeds the random choices. The runs in these tests use different numbers,
    // so two runs over the same sample damage it in different places.
    size_t refused = runAll(
        seed, Syntax::XML_PLIST, 1,
        [](const Mutation& m, size_t) {
            // An empty map is how a refusal is recognised here, so a text that parses to no
            // entries counts as refused too and needs an error as well.
            return !engine::PropertyList::parseMap(m.bytes, "damaged.plist").empty();
        },
        [](size_t) { return std::string("damaged.plist"); });
    // Guards against a run in which hardly anything is refused. The default budget of 300 makes 60
    // cuts alone, nearly all of them ahead of the closing tag, so 20 is a low bar.
    EXPECT_GT(refused, 20u);

    // The same damage read as a file: the path is what the error names. An array root too.
    auto fileName = [this](size_t i) {
        // Used both to write the file and as the name to look for, so the error has to contain the
        // full path of this very case.
        return (mDir / ("file" + std::to_string(i) + ".plist")).string();
    };
    runAll(
        seed, Syntax::XML_PLIST, 2,
        [&](const Mutation& m, size_t i) {
            writeFile(fileName(i), m.bytes);
            return !engine::FileUtils::getInstance()->getValueMapFromFile(fileName(i)).empty();
        },
        fileName);
    // Holds all five tags that the property list mutations look for, so no kind of swap goes
    // unused on an array root.
    const std::string arraySeed =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>1</integer><real>2.5</real>"
        "<string>x</string><dict><key>a</key><true/></dict><array/></array></plist>";
    runAll(
        arraySeed, Syntax::XML_PLIST, 3,
        [](const Mutation& m, size_t) {
            return !engine::PropertyList::parseVector(m.bytes, "list.plist").empty();
        },
        [](size_t) { return std::string("list.plist"); });
}

TEST_F(ReaderRobustnessTest, GeometryStringsOfPlists) {
    // Sheet and layout values: bad text gives zero and an error quoting it, never a throw.
    for (const char* text :
         {"", "{", "}", "{,}", "{1,}", "{{1,2},{3}}", "{1e999,-1e999}", "{99999999999999999999,1}",
          "{nan,nan}", "{{{{{{", "{1,2}}}}", "{\xff,1}", "{{0,0},{32,16}", "{0x10,1}"}) {
        SCOPED_TRACE(text);
        mErrors.clear();
        // The first two calls are there to show that nothing is thrown; their results are not
        // compared. The rectangle must be all zero even when part of the text is readable, as in
        // {{0,0},{32,16} with its last brace missing. The list is cleared once for the three
        // calls, so one error from any of them satisfies the last check.
        engine::PropertyList::parseVec2(text);
        engine::PropertyList::parseSize(text);
        engine::Rect rect = engine::PropertyList::parseRect(text);
        EXPECT_EQ(rect, engine::Rect());
        EXPECT_FALSE(mErrors.empty());
    }
}

TEST_F(ReaderRobustnessTest, SpriteSheetPlists) {
    // copy_file fails when the target exists, so the directory must not hold a sheet.png yet. The
    // sheet names this picture as its texture, and the frames can't be checked without it.
    fs::copy_file(fs::path(sourceDir()) / "tests/unit/engine_ui/fixtures/panel.png",
                  mDir / "sheet.png");
    // The three frames take different paths through the reader: a is upright, b is rotated with an
    // offset and a larger source size, and c gives its rectangle as four separate integers in
    // place of a string.
    const std::string seed =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>frames</key><dict>"
        "<key>a</key><dict><key>frame</key><string>{{0,0},{8,8}}</string><key>offset</key>"
        "<string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key><string>{8,8}</"
        "string></dict>"
        "<key>b</key><dict><key>frame</key><string>{{8,0},{4,8}}</string><key>offset</key>"
        "<string>{-1,2}</string><key>rotated</key><true/><key>sourceSize</key><string>{10,12}</"
        "string></dict>"
        "<key>c</key><dict><key>x</key><integer>0</integer><key>y</key><integer>8</integer>"
        "<key>width</key><integer>4</integer><key>height</key><integer>4</integer></dict>"
        "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
        "<key>textureFileName</key><string>sheet.png</string></dict></dict></plist>\n";
    auto name = [](size_t i) { return "sheet" + std::to_string(i) + ".plist"; };
    // The number 9999 lies far above the case numbers, so no case writes over the undamaged sheet.
    writeFile(mDir / name(9999), seed);
    ASSERT_TRUE(engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(name(9999)));
    runAll(
        seed, Syntax::XML_PLIST, 4,
        [&](const Mutation& m, size_t i) {
            writeFile(mDir / name(i), m.bytes);
            auto* cache = engine::SpriteFrameCache::getInstance();
            bool ok = cache->addSpriteFramesWithFile(name(i));
            // Whatever was read must be usable.
            for (const char* frame : {"a", "b", "c"}) {
                // Checked for refused sheets as well, since a reader may have stored some frames
                // before it gave up. A missing frame is fine; a frame without a texture is not.
                if (engine::SpriteFrame* f = cache->getSpriteFrameByName(frame)) {
                    EXPECT_NE(f->getTexture(), nullptr);
                }
            }
            // The cache is shared by all cases. Frames left in it would be found by the next
            // lookup and pass for the result of the next sheet.
            cache->removeSpriteFrames();
            return ok;
        },
        name);
}

TEST_F(ReaderRobustnessTest, ParticlePlists) {
    fs::copy_file(fs::path(sourceDir()) / "tests/unit/engine_ui/fixtures/dot.png",
                  mDir / "particle_star.png");
    const std::string seed = resource("sp_normal.plist");
    engine::Scene* scene = engine::Scene::create();
    // The scene serves every case while the autorelease pool is emptied after each one, so it
    // needs an owner other than the pool. It goes to the director before the first case runs.
    engine::Director::getInstance()->runWithScene(scene);
    auto name = [](size_t i) { return "effect" + std::to_string(i) + ".plist"; };
    runAll(
        seed, Syntax::XML_PLIST, 5,
        [&](const Mutation& m, size_t i) {
            writeFile(mDir / name(i), m.bytes);
            engine::ParticleSystemQuad* system = engine::ParticleSystemQuad::create(name(i));
            if (!system) return false;
            // Run it a little: odd rates and lives must not crash the emitter either.
            scene->addChild(system);
            engine::Director::getInstance()->step(1.0f / 60);
            engine::Director::getInstance()->step(0.5f);
            // Taken out again before the next case, whose steps would otherwise run this effect
            // too.
            system->removeFromParent();
            return true;
        },
        name);
}

TEST_F(ReaderRobustnessTest, PlayLayout) {
    const std::string seed = resource("PlayDropPiece.json");
    // One reader handles all cases, so a refused layout must not leave it in a state that spoils
    // the next one.
    engine::LayoutReader reader;
    reader.setDesignSize(engine::Size(320, 568));
    size_t refused = runAll(
        seed, Syntax::JSON, 6,
        [&](const Mutation& m, size_t) {
            return reader.readNodeFromText(m.bytes, "PlayLayoutDamaged.json") != nullptr;
        },
        [](size_t) { return std::string("PlayLayoutDamaged.json"); }, true, 200);
    // The smaller budget of 200 still gives 40 cuts, so the same low bar holds.
    EXPECT_GT(refused, 20u);
}

TEST_F(ReaderRobustnessTest, StringTables) {
    for (const char* file : {"Localized_ja", "Localized_en"}) {
        SCOPED_TRACE(file);
        const std::string seed = resource(file);
        StringTable clean;
        const size_t entries = clean.addFromText(seed, file);
        ASSERT_GT(entries, 10u);
        // Does not go through runAll, because a string table has no single verdict: it reports the
        // lines it can't read and keeps the entries it could. The checks are therefore about the
        // count and the form of the errors.
        std::vector<Mutation> cases = robustness::mutate(seed, Syntax::LINES, 7);
        for (const Mutation& m : cases) {
            SCOPED_TRACE(m.name);
            mErrors.clear();
            StringTable table;
            size_t added = table.addFromText(m.bytes, file);
            // The table starts empty, so the returned count has to match what is stored, even when
            // a mutation repeats a key.
            EXPECT_EQ(added, table.size());
            // Every line the table could not read is reported with the file and line number.
            for (const std::string& line : mErrors) {
                // Searching backwards from position 0 can match at the very start alone, which
                // makes this a test for a prefix.
                EXPECT_EQ(line.rfind(std::string(file) + ":", 0), 0u) << line;
            }
        }
        // A line that is not an entry, and an entry without a key, are named by their line.
        mErrors.clear();
        StringTable table;
        table.addFromText("\"ok\" = \"1\";\nno equals here\n= \"keyless\";\n", file);
        // Exactly two errors: the good first line must stay silent, and lines are counted from 1,
        // so the bad ones are 2 and 3.
        ASSERT_EQ(mErrors.size(), 2u);
        EXPECT_EQ(mErrors[0].rfind(std::string(file) + ":2:", 0), 0u) << mErrors[0];
        EXPECT_EQ(mErrors[1].rfind(std::string(file) + ":3:", 0), 0u) << mErrors[1];
    }
}

TEST_F(ReaderRobustnessTest, ServerReplies) {
    // The samples mix numbers given as numbers, as text and as text with stray characters, a
    // fraction, a null, and both an object and an array as root.
    const std::vector<std::string> replies = {
        R"({"status":"ok","code":0,"rank":12,"score":"3400","count":" -7x","list":[{"name":"cat",)"
        R"("score":100,"rank":1},{"name":"ねこ","score":99.5,"rank":"2"}],"next":null,"more":true})",
        R"({"errorCode":"E102","message":"session expired","retry":3})",
        R"([{"id":1,"url":"http://127.0.0.1/a.gz","size":1024},{"id":2}])"};
    for (size_t r = 0; r < replies.size(); ++r) {
        SCOPED_TRACE("reply " + std::to_string(r));
        ASSERT_NE(engine::Json::parse(replies[r], "seed"), nullptr);
        // The three replies use the seeds 8, 9 and 10, so each is damaged in its own way.
        runAll(
            replies[r], Syntax::JSON, 8 + static_cast<uint32_t>(r),
            [](const Mutation& m, size_t) {
                std::unique_ptr<engine::Json> doc = engine::Json::parse(m.bytes, "ranking reply");
                if (!doc) return false;
                // The game reads replies through these; none may fail on an odd document.
                for (const char* key :
                     {"status", "code", "rank", "score", "count", "retry", "id"}) {
                    // The keys are asked of whatever root came out, an array or a plain value
                    // included. The results are dropped; the point is that a wrong type or a
                    // missing key is survived.
                    MyHelpers::Json_getInt(doc.get(), key, -1);
                    doc->getString(key);
                    doc->getDouble(key);
                }
                for (size_t i = 0; i < doc->size(); ++i) {
                    // A child may be of any kind after a swap, for example a bare number that has
                    // no keys.
                    MyHelpers::Json_getInt(doc->at(i), "score", -1);
                    MyHelpers::Json_getInt(doc->at(i), "rank", -1);
                }
                // One past the last child must give null, not an out-of-range access; for an empty
                // document that is index 0.
                EXPECT_EQ(doc->at(doc->size()), nullptr);
                doc->dump();
                return true;
            },
            [](size_t) { return std::string("ranking reply"); },
            /*blankIsError=*/false);
        // An empty body is no document, and not an error of its own.
        EXPECT_EQ(engine::Json::parse(" \n", "ranking reply"), nullptr);
    }
    // Numbers the server might send are saturated, not wrapped.
    std::unique_ptr<engine::Json> doc = engine::Json::parse(
        R"({"big":99999999999999999999,"neg":-99999999999999999999,"s":"99999999999"})", "x");
    ASSERT_NE(doc, nullptr);
    // The fallback of 0 differs from both limits, so these checks tell saturation from giving up.
    // The first two numbers are too large even for 64 bits. The last one, 99999999999, would fit
    // there but not in 32, and it comes as text, so text has to saturate in the same way.
    EXPECT_EQ(MyHelpers::Json_getInt(doc.get(), "big", 0), INT32_MAX);
    EXPECT_EQ(MyHelpers::Json_getInt(doc.get(), "neg", 0), INT32_MIN);
    EXPECT_EQ(MyHelpers::Json_getInt(doc.get(), "s", 0), INT32_MAX);
}

TEST_F(ReaderRobustnessTest, ReplayFiles) {
    const std::string seed = readFile(fs::path(sourceDir()) / "tests/flows/replays/TUT-2.replay");
    ASSERT_TRUE(Replay::fromJson(seed, "seed").has_value());
    auto path = [this](size_t i) {
        // A file for each case, with the full path expected in the error.
        return (mDir / ("game" + std::to_string(i) + ".replay")).string();
    };
    runAll(
        seed, Syntax::JSON, 11,
        [&](const Mutation& m, size_t i) {
            writeFile(path(i), m.bytes);
            std::optional<Replay> replay = Replay::load(path(i));
            if (!replay) return false;
            // An accepted replay is one the player can walk through.
            for (const Replay::Touch& touch : replay->touches) EXPECT_GE(touch.frame, 0);
            // Run for its side of the work alone: writing an accepted replay back must not fail on
            // odd values, and the text is not compared.
            replay->toJson();
            return true;
        },
        path);
    // A file that does not exist has to give an empty result, as damaged content does.
    EXPECT_FALSE(Replay::load((mDir / "missing.replay").string()).has_value());
}

TEST_F(ReaderRobustnessTest, GameSettingsText) {
    const std::string seed = resource("settings.json");
    runAll(
        seed, Syntax::JSON, 12,
        [](const Mutation& m, size_t) {
            // The settings are static and outlive a case. Clearing them first makes each load
            // start from nothing, so values from an earlier case can't hide a problem.
            GameSettings::clear();
            bool ok = GameSettings::loadFromText(m.bytes, "settings.json");
            // Called after refused loads too, to show that a lookup still works on whatever the
            // load left behind.
            GameSettings::get("wapi.baseUrl", "");
            return ok;
        },
        [](size_t) { return std::string("settings.json"); });
    // A refused file keeps what was loaded before.
    GameSettings::clear();
    ASSERT_TRUE(GameSettings::loadFromText(seed, "settings.json"));
    // The first half of the text lacks its closing mark, so it must be refused. The next line then
    // has to find the value from the full load, which shows that the refused text neither cleared
    // nor replaced it.
    EXPECT_FALSE(GameSettings::loadFromText(seed.substr(0, seed.size() / 2), "settings.json"));
    EXPECT_EQ(GameSettings::get("wapi.baseUrl", ""), "http://127.0.0.1:8380");
    // Leaves no settings behind for tests that run later in the same process.
    GameSettings::clear();
}

}  // namespace
