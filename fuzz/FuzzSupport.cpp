// The fuzz targets' shared set-up.
#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"

namespace fuzz {

namespace {
// Gives fuzz targets one process-wide environment: a log sink that counts errors, a scratch folder
// and a director with a fixed design size. setUp does its work on the first call; sErrors then
// grows with each ERROR line until takeErrorCount reads and clears it.
size_t sErrors = 0;

std::string makeScratch() {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("dp-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir.string() + "/";
}
}  // namespace

const std::string& scratchDir() {
    static const std::string dir = makeScratch();
    return dir;
}

void setUp() {
    static bool done = false;
    if (done) return;
    done = true;
    const bool verbose = std::getenv("DP_FUZZ_LOG") != nullptr;
    engine::setLogSink([verbose](engine::LogLevel level, const std::string& text) {
        if (level == engine::LogLevel::ERROR) ++sErrors;
        if (verbose) std::fprintf(stderr, "%s\n", text.c_str());
    });
    auto* files = engine::FileUtils::getInstance();
    files->setResourceRoot(scratchDir());
    files->setSearchPaths({});
    files->setSearchResolutionsOrder({});
    files->setWritablePath(scratchDir());
    engine::Director::getInstance()->reset();
    engine::Director::getInstance()->setDesignResolutionSize(320, 568,
                                                             engine::ResolutionPolicy::SHOW_ALL);
    // The scratch folder goes when the run ends.
    std::atexit([] { std::filesystem::remove_all(scratchDir()); });
}

// Replaces any earlier file of that name. The stream closes on return, so the caller can open the
// path at once.
std::string writeScratch(const std::string& name, const std::string& bytes) {
    std::string path = scratchDir() + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return path;
}

size_t takeErrorCount() {
    size_t n = sErrors;
    sErrors = 0;
    return n;
}

void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz finding: %s\n%s\n", what, detail.c_str());
    // abort skips the atexit handler, so the scratch folder remains after a finding.
    std::abort();
}

}  // namespace fuzz
