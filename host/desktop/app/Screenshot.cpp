// PNG screenshots through SDL2_image.
#include "host/desktop/app/Screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <utility>

#include "engine/base/Log.h"

// Decides when the screenshot run takes its picture and writes pixels handed to it as a PNG.
// isDue() only compares the caller's counters with the settings kept here, while savePng() is
// static and uses none of them.
Screenshot::Screenshot(std::string path, float afterSeconds, bool virtualTime)
    : mPath(std::move(path)), mAfter(afterSeconds), mVirtualTime(virtualTime) {}

bool Screenshot::isDue(uint64_t framesDrawn, double realSecondsSinceFirstFrame) const {
    if (framesDrawn == 0) return false;
    if (mVirtualTime) {
        // The frame that ends at `after`: 1 s is the 60th frame.
        const auto frames = static_cast<uint64_t>(std::llround(mAfter * 60.0));
        // --after 0 rounds to no frames, so at least one is asked for.
        return framesDrawn >= (frames > 0 ? frames : 1);
    }
    return realSecondsSinceFirstFrame >= mAfter;
}

bool Screenshot::savePng(const std::string& path, int width, int height,
                         const std::vector<uint8_t>& rgba) {
    // SDL gets a bare pointer and reads height rows of width * 4 bytes, so the buffer must match
    // exactly.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        engine::logError("Screenshot: %zu bytes are no %dx%d image", rgba.size(), width, height);
        return false;
    }
    // The surface borrows the pixels of `rgba`; freeing it leaves them to the vector.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(rgba.data()), width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        engine::logError("Screenshot: %s", SDL_GetError());
        return false;
    }
    const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    if (!ok) engine::logError("Screenshot: cannot write \"%s\": %s", path.c_str(), IMG_GetError());
    SDL_FreeSurface(surface);
    return ok;
}
