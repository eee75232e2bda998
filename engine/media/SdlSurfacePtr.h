// An SDL surface that frees itself: what the image decoder and the text renderer hand around.
#pragma once

#include <SDL.h>

#include <memory>

namespace engine {

struct SdlSurfaceFreer {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SdlSurfacePtr = std::unique_ptr<SDL_Surface, SdlSurfaceFreer>;

}  // namespace engine
