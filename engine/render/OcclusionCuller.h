// Finds the quads of a frame that nothing would show: quads covered by a later opaque rectangle,
// everything under a later opaque quad that fills the screen, and quads off the screen. Free of
// GL, so a back end can use it and a test can check it without a display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/Geometry.h"

namespace engine {

class OcclusionCuller {
  public:
    // One quad of the frame, in drawing order.
    struct Item {
        // What the quad can touch, in design space, already cut to the screen and to its scissor
        // box; an empty rectangle when nothing is left.
        Rect bounds;
        // Every pixel inside `bounds` gets the quad's opaque colour: an axis-aligned rectangle,
        // opaque, not clipped by a stencil.
        bool occluder = false;
        // Writes a stencil mask, not colours: what it hides is not seen, so it is only dropped
        // with everything else under a screen-filling quad.
        bool maskOnly = false;
    };

    // The later occluders each quad is tested against (the largest are kept).
    static constexpr size_t MAX_OCCLUDERS = 16;

    // Sets hidden[i] (resized to items.size()) for every quad that need not be drawn; `screen`
    // is the design area. Returns how many are hidden.
    static size_t cull(const std::vector<Item>& items, const Rect& screen,
                       std::vector<uint8_t>& hidden);
};

}  // namespace engine
