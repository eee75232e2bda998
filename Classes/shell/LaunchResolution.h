// The launch's choice of design size, resource size and resolution folder from the drawing
// surface's pixel size, and applying it to the director and the file lookup.
#pragma once

#include <string>

#include "engine/base/Geometry.h"

struct LaunchResolution {
    // Frames at least this much taller than wide (compared in float) get the tall design.
    static constexpr float TALL_RATIO = 1.775f;
    static constexpr float HD_MIN_WIDTH = 540.f;

    engine::Size designSize{320, 480};
    engine::Size resourceSize{320, 480};
    std::string resolutionDirectory = "resources-iphone";
    float contentScaleFactor = 1;

    // `oldDevice` is the host's answer (it counts narrow frames and old systems as old).
    static LaunchResolution choose(const engine::Size& frameSize, bool oldDevice);

    // Search path "Published-iOS" then this folder, the content scale and the design
    // resolution (whole design area visible) on the director.
    void apply() const;
};
