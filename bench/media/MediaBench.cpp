// Costs of loading sprite sheets into the frame cache and of measuring label text.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/io/FileUtils.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextRenderer.h"
#include "engine/media/TextureCache.h"

namespace {

// A scratch folder with a 100-frame sheet (10 x 10 cells of 32 px, every third one turned) and
// its 320 x 320 texture.
class SheetFixture {
  public:
    SheetFixture() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "media-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        mRoot = pattern;
        std::vector<uint8_t> rgba(320 * 320 * 4, 200);
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), 320, 320, 32,
                                                                  320 * 4, SDL_PIXELFORMAT_RGBA32);
        IMG_SavePNG(surface, (mRoot / "bench_sheet.png").c_str());
        SDL_FreeSurface(surface);

        std::string frames;
        for (int i = 0; i < 100; ++i) {
            int x = (i % 10) * 32, y = (i / 10) * 32;
            bool turned = i % 3 == 0;
            frames += "<key>piece_" + std::to_string(i) +
                      ".png</key><dict>"
                      "<key>frame</key><string>{{" +
                      std::to_string(x) + "," + std::to_string(y) +
                      "},{30,32}}</string><key>offset</key><string>{1,-1}</string>"
                      "<key>rotated</key>" +
                      (turned ? "<true/>" : "<false/>") +
                      "<key>sourceSize</key><string>{32,34}</string></dict>";
        }
        std::ofstream(mRoot / "bench_sheet.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>frames</key><dict>"
            << frames
            << "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
               "<key>textureFileName</key><string>bench_sheet.png</string>"
               "<key>size</key><string>{320,320}</string></dict></dict></plist>\n";
        engine::FileUtils::getInstance()->setResourceRoot(mRoot.string());
    }
    ~SheetFixture() {
        std::error_code ignored;
        std::filesystem::remove_all(mRoot, ignored);
    }

  private:
    std::filesystem::path mRoot;
};

SheetFixture& fixture() {
    static SheetFixture instance;
    return instance;
}

// The sheet parsed into frames; the texture stays in its cache, as after the first screen.
void BM_SheetPlistIntoFrameCache(benchmark::State& state) {
    fixture();
    auto* frames = engine::SpriteFrameCache::getInstance();
    for (auto _ : state) {
        frames->removeSpriteFrames();
        bool ok = frames->addSpriteFramesWithFile("bench_sheet.plist");
        benchmark::DoNotOptimize(ok);
        engine::AutoreleasePool::getInstance().clear();
    }
    state.counters["frames"] = static_cast<double>(frames->getSpriteFrameCount());
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_SheetPlistIntoFrameCache)->Unit(benchmark::kMicrosecond);

// The property-list read alone, to tell the parser's share from the frame cache's.
void BM_SheetPlistReadOnly(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        engine::ValueMap sheet =
            engine::FileUtils::getInstance()->getValueMapFromFile("bench_sheet.plist");
        benchmark::DoNotOptimize(sheet.size());
    }
}
BENCHMARK(BM_SheetPlistReadOnly)->Unit(benchmark::kMicrosecond);

// The same with the texture decoded again each time (a cold first load).
void BM_SheetPlistWithTextureDecode(benchmark::State& state) {
    fixture();
    auto* frames = engine::SpriteFrameCache::getInstance();
    for (auto _ : state) {
        frames->removeSpriteFrames();
        engine::TextureCache::getInstance()->removeAllTextures();
        bool ok = frames->addSpriteFramesWithFile("bench_sheet.plist");
        benchmark::DoNotOptimize(ok);
        engine::AutoreleasePool::getInstance().clear();
    }
}
BENCHMARK(BM_SheetPlistWithTextureDecode)->Unit(benchmark::kMicrosecond);

// What a label pays on every setString: layout with real metrics (no pixels).
void BM_LabelTextLayout(benchmark::State& state) {
    engine::TextStyle style;
    style.fontName = state.range(0) ? "HiraKakuProN-W3" : "GillSans-Bold";
    style.fontSize = 16;
    style.dimensions = engine::Size(280, 0);
    const std::string text = state.range(0)
                                 ? "ステージをクリアしました。次のステージに進みますか？"
                                 : "Stage cleared! Would you like to go on to the next stage?";
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::TextRenderer::getInstance()->layout(text, style));
    }
}
BENCHMARK(BM_LabelTextLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Layout and pixels, as on the first draw after a change.
void BM_LabelTextRender(benchmark::State& state) {
    engine::TextStyle style;
    style.fontName = "HiraKakuProN-W6";
    style.fontSize = 16;
    style.outlineSize = state.range(0);
    style.scale = 2;
    engine::TextImage image;
    for (auto _ : state) {
        engine::TextRenderer::getInstance()->render("スコア 123456", style, image);
        benchmark::DoNotOptimize(image.rgba.data());
    }
}
BENCHMARK(BM_LabelTextRender)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
