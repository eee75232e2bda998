// Small helpers the kit's tests share: the fixture folder and a log recorder.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "tests/unit/LogRecorder.h"

namespace shelltest {

// tests/unit/shell/fixtures of the source tree.
inline std::string fixturesDir() {
    const char* root = std::getenv("DP_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/unit/shell/fixtures";
}

inline std::string sourceDir() {
    const char* root = std::getenv("DP_SOURCE_DIR");
    return root ? root : ".";
}

using ::LogRecorder;

}  // namespace shelltest
