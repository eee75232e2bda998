// Back to front over the frame: a quad is hidden when a rectangle drawn after it covers it.
#include "engine/render/OcclusionCuller.h"

#include <algorithm>

namespace engine {

namespace {

// Shared edges count as inside, so a quad cut to exactly the screen still covers it.
bool contains(const Rect& outer, const Rect& inner) {
    return inner.getMinX() >= outer.getMinX() && inner.getMaxX() <= outer.getMaxX() &&
           inner.getMinY() >= outer.getMinY() && inner.getMaxY() <= outer.getMaxY();
}

float area(const Rect& r) {
    return r.size.width * r.size.height;
}

}  // namespace

size_t OcclusionCuller::cull(const std::vector<Item>& items, const Rect& screen,
                             std::vector<uint8_t>& hidden) {
    hidden.assign(items.size(), 0);
    std::vector<Rect> occluders;
    occluders.reserve(MAX_OCCLUDERS);
    size_t count = 0;
    bool screenCovered = false;
    // Going backwards, the list holds just rectangles drawn after the current quad. Each quad is
    // tested before it is added, so it cannot hide itself; of two equal opaque rectangles the
    // earlier one is hidden.
    for (size_t i = items.size(); i-- > 0;) {
        const Item& item = items[i];
        bool hide = screenCovered || item.bounds.size.width <= 0 || item.bounds.size.height <= 0;
        if (!hide && !item.maskOnly) {
            // A single occluder must contain the whole quad: one covered only by two rectangles
            // together is still drawn.
            hide = std::any_of(occluders.begin(), occluders.end(),
                               [&](const Rect& o) { return contains(o, item.bounds); });
        }
        if (hide) {
            hidden[i] = 1;
            ++count;
            continue;
        }
        if (!item.occluder || item.maskOnly) continue;
        if (contains(item.bounds, screen)) {
            screenCovered = true;
            continue;
        }
        if (occluders.size() < MAX_OCCLUDERS) {
            occluders.push_back(item.bounds);
            continue;
        }
        auto smallest =
            std::min_element(occluders.begin(), occluders.end(),
                             [](const Rect& a, const Rect& b) { return area(a) < area(b); });
        // The list is full, so a larger rectangle takes the place of the smallest. Losing an
        // occluder may leave a covered quad drawn, but cannot hide a visible one.
        if (area(*smallest) < area(item.bounds)) *smallest = item.bounds;
    }
    return count;
}

}  // namespace engine
