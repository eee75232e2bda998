// Where the desktop game finds its resources: the environment's choice, or the "resources"
// folder of the checkout or build the executable sits in.
#pragma once

#include <string>

// $DP_RESOURCE_DIR, else the first "resources" folder holding "Published-iOS" found from
// `executableDir` upwards; "" when there is none.
std::string findResourceRoot(const std::string& executableDir);
