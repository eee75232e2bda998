// artc: the game's art compiler. Usage:
//   artc --manifest FILE --art DIR --out RESOURCE_ROOT [--jobs N] [--stamp FILE]
//        [--contact PNG [--contact-prefix PREFIX]... [--contact-only]]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "tools/artc/ArtCompiler.h"
#include "tools/artc/ArtManifest.h"

// Turns the command line into compiler options, loads the manifest, runs the compiler on it and
// prints a summary. The steps run in that order and a failure ends the program early: exit code 2
// stands for a bad command line, 1 for a manifest or compile failure.
int main(int argc, char** argv) {
    std::string manifestPath, stamp;
    artc::ArtCompiler::Options options;
    // hardware_concurrency may return 0 when the count is unknown, so at least one job is kept;
    // --jobs replaces this.
    options.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the argument after the current one and moves `i` onto it, so the loop does not
        // read it as an option. When nothing follows, the program exits here, as there is no value
        // to return.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "artc: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--manifest") {
            manifestPath = value();
        } else if (arg == "--art") {
            options.artDir = value();
        } else if (arg == "--out") {
            options.resourceRoot = value();
        } else if (arg == "--jobs") {
            options.jobs = std::atoi(value().c_str());
        } else if (arg == "--stamp") {
            stamp = value();
        } else if (arg == "--contact") {
            options.contactSheet = value();
        } else if (arg == "--contact-only") {
            options.contactOnly = true;
        } else if (arg == "--contact-prefix") {
            options.contactPrefixes.push_back(value());
        } else {
            std::fprintf(stderr, "artc: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (manifestPath.empty() || options.artDir.empty() || options.resourceRoot.empty()) {
        std::fprintf(stderr, "usage: artc --manifest FILE --art DIR --out RESOURCE_ROOT\n");
        return 2;
    }
    artc::ArtManifest manifest;
    if (!manifest.load(manifestPath)) {
        std::fprintf(stderr, "artc: %s\n", manifest.error().c_str());
        return 1;
    }
    artc::ArtCompiler compiler(manifest, options);
    if (!compiler.run()) return 1;
    // Written only after a successful run, so a build that watches the stamp does not take a
    // failed run for finished work.
    if (!stamp.empty()) std::ofstream(stamp) << manifest.items().size() << " pictures\n";
    std::printf("artc: %zu pictures, %zu sheets\n", manifest.items().size(),
                manifest.sheets().size());
    return 0;
}
