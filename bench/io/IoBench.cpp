// Costs of the key-value store (a committed set, a get) and of reading a sprite-sheet property
// list of the size the packer writes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/base/Log.h"
#include "engine/io/KeyValueStore.h"
#include "engine/io/PropertyList.h"

using namespace engine;

namespace {

// A scratch folder on the same disk as the user's data (the system temp folder), removed at exit.
class ScratchDir {
  public:
    ScratchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "dp-io-bench-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so tmpl holds the real folder name afterwards. On
        // failure mPath stays empty, which tells the destructor that there is nothing to remove.
        if (::mkdtemp(tmpl.data())) mPath = tmpl;
    }
    ~ScratchDir() {
        std::error_code ec;
        // The error_code overload reports a failed removal through ec instead of throwing from a
        // destructor.
        if (!mPath.empty()) std::filesystem::remove_all(mPath, ec);
    }
    std::string path(const std::string& name) const { return mPath + "/" + name; }

  private:
    std::string mPath;
};

void BM_StoreSetInteger(benchmark::State& state) {
    // The folder is declared before the store, so the store is destroyed first and its file's
    // folder is removed only after that. The other store benchmarks depend on the same order.
    ScratchDir dir;
    KeyValueStore store;
    if (!store.open(dir.path("bench.sqlite"))) {
        state.SkipWithError("cannot open the store");
        return;
    }
    int i = 0;
    // One key is written throughout, so after the first round each set replaces an existing value,
    // and ++i makes that value a new one every time.
    for (auto _ : state) store.setIntegerForKey("dropPiece.highScore.8.0.1", ++i);
}
BENCHMARK(BM_StoreSetInteger);

void BM_StoreSetStringManyKeys(benchmark::State& state) {
    ScratchDir dir;
    KeyValueStore store;
    if (!store.open(dir.path("bench.sqlite"))) {
        state.SkipWithError("cannot open the store");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        // Keys repeat after 500 rounds: i = 750 writes "value 750" to DropPiece_250. The first 500
        // rounds therefore add keys and later ones overwrite them. Building the two strings is
        // part of the measured time.
        store.setStringForKey("DropPiece_" + std::to_string(i % 500), "value " + std::to_string(i));
        ++i;
    }
}
BENCHMARK(BM_StoreSetStringManyKeys);

void BM_StoreGet(benchmark::State& state) {
    ScratchDir dir;
    KeyValueStore store;
    if (!store.open(dir.path("bench.sqlite"))) {
        state.SkipWithError("cannot open the store");
        return;
    }
    // Filling the store and building the key happen before the timed loop, so only the lookup of a
    // key that exists, among 500, is measured.
    for (int i = 0; i < 500; ++i) store.setIntegerForKey("DropPiece_" + std::to_string(i), i);
    const std::string key = "DropPiece_250";
    for (auto _ : state) benchmark::DoNotOptimize(store.getIntegerForKey(key));
}
BENCHMARK(BM_StoreGet);

// The sheet as our packer writes it: "frames" and "metadata" (format 2).
std::string makeSpriteSheet(int frames) {
    ValueMap frameMap;
    for (int i = 0; i < frames; ++i) {
        // Ten frames go in a row, in cells of 66 x 34 that leave 2 units between the 64 x 32
        // frames: frame 23 sits at x = 198, y = 68.
        float x = static_cast<float>((i % 10) * 66), y = static_cast<float>((i / 10) * 34);
        frameMap["piece_" + std::to_string(i) + ".png"] = Value(ValueMap{
            {"frame", Value(PropertyList::formatRect({x, y, 64, 32}))},
            {"offset", Value(PropertyList::formatVec2({0, -1}))},
            {"rotated", Value(i % 3 == 0)},
            {"sourceSize", Value(PropertyList::formatSize({66, 34}))},
        });
    }
    ValueMap root{
        {"frames", Value(std::move(frameMap))},
        {"metadata", Value(ValueMap{{"format", Value(2)},
                                    {"textureFileName", Value("02_Common.png")},
                                    {"size", Value("{1024,512}")}})},
    };
    return PropertyList::writeMap(root);
}

void BM_ParseSpriteSheet100(benchmark::State& state) {
    // The text is made once, outside the loop, so writing the list doesn't count towards the cost
    // of parsing it.
    const std::string xml = makeSpriteSheet(100);
    for (auto _ : state) {
        ValueMap map = PropertyList::parseMap(xml, "sheet.plist");
        benchmark::DoNotOptimize(map);
    }
    // Total bytes are the rounds times the length of the text, from which the library reports a
    // throughput beside the time.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_ParseSpriteSheet100);

// Parse plus the geometry strings of every frame, as the sprite-frame cache reads a sheet.
void BM_ParseSpriteSheet100WithFrames(benchmark::State& state) {
    const std::string xml = makeSpriteSheet(100);
    for (auto _ : state) {
        ValueMap map = PropertyList::parseMap(xml, "sheet.plist");
        // The sum uses a number from each parsed string, so the compiler can't drop the parsing as
        // unused. A frame adds 64 - 1 + 34 = 97, which makes 9700 for the hundred frames.
        float sum = 0;
        for (const auto& [name, frame] : map["frames"].asValueMap()) {
            const ValueMap& f = frame.asValueMap();
            sum += PropertyList::parseRect(valueAt(f, "frame").asString()).size.width;
            sum += PropertyList::parseVec2(valueAt(f, "offset").asString()).y;
            sum += PropertyList::parseSize(valueAt(f, "sourceSize").asString()).height;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ParseSpriteSheet100WithFrames);

}  // namespace
