// The media tests' scratch folder, PNG writer and log capture.
#include "MediaTestSupport.h"

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace mediatest {

// Gives each test an engine of its own and keeps its writable folder in mRoot, the base of path(),
// writePng() and writeFile(). The engine does not exist before this runs, so a derived fixture
// must call this first.
void MediaTest::SetUp() {
    engine::HeadlessEngine::Config config;
    config.manualClock = false;
    config.writablePrefix = "media-test";
    config.resourceRoot = "";
    config.resourcesInWritableDir = true;
    config.captureAll = true;
    mEngine = std::make_unique<engine::HeadlessEngine>(config);
    mRoot = mEngine->writableDir();
}

// Destroys the engine; errors(), lines() and clearErrors() reach through it and cannot be used
// afterwards.
void MediaTest::TearDown() {
    mEngine.reset();
}

void MediaTest::writePng(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba) {
    // A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_EQ(rgba.size(), static_cast<size_t>(w * h * 4));
    // SDL takes a non-const pointer and does not copy the pixels, so this buffer must outlive the
    // surface.
    std::vector<uint8_t> copy = rgba;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(copy.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    int result = IMG_SavePNG(surface, path(name).c_str());
    // Freed before the check below, which may return early.
    SDL_FreeSurface(surface);
    ASSERT_EQ(result, 0) << IMG_GetError();
}

void MediaTest::writePng(const std::string& name, int w, int h, uint32_t rgbaColour) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w * h * 4));
    for (size_t i = 0; i < rgba.size(); i += 4) {
        // Highest byte first: 0xff0000ff becomes 255, 0, 0, 255, an opaque red.
        rgba[i] = static_cast<uint8_t>(rgbaColour >> 24);
        rgba[i + 1] = static_cast<uint8_t>(rgbaColour >> 16);
        rgba[i + 2] = static_cast<uint8_t>(rgbaColour >> 8);
        rgba[i + 3] = static_cast<uint8_t>(rgbaColour);
    }
    writePng(name, w, h, rgba);
}

void MediaTest::writeFile(const std::string& name, const std::string& bytes) {
    // Opening the stream would not create missing folders.
    std::filesystem::create_directories((mRoot / name).parent_path());
    std::ofstream out(path(name), std::ios::binary);
    out << bytes;
}

size_t countContaining(const std::vector<std::string>& lines,
                       const std::vector<std::string>& parts) {
    size_t count = 0;
    for (const std::string& line : lines) {
        bool all = true;
        for (const std::string& part : parts) all = all && line.find(part) != std::string::npos;
        if (all) ++count;
    }
    return count;
}

}  // namespace mediatest
