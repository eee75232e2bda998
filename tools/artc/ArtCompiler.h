// Builds the game's pictures: renders every manifest item at each resolution, packs the frames
// into sprite sheets and writes sheets, property lists and plain image files.
#pragma once

#include <string>
#include <vector>

#include "tools/artc/ArtManifest.h"
#include "tools/artc/SvgRasterizer.h"

namespace artc {

class ArtCompiler {
  public:
    struct Options {
        std::string artDir;        // where the SVG sources live
        std::string resourceRoot;  // gets resources-iphone/, resources-iphonehd/, Published-iOS/
        int jobs = 2;
        std::string contactSheet;  // when set, also writes a review picture of these frames
        std::vector<std::string> contactPrefixes;
        bool contactOnly = false;  // write the review picture and nothing else
    };

    ArtCompiler(const ArtManifest& manifest, Options options);

    // False on the first failure; the reason is logged to stderr, naming item and source.
    bool run();

  private:
    struct Resolution {
        std::string folder;
        double scale;
    };
    struct Rendered {
        const ArtItem* item;
        Surface surface;
    };

    bool renderAll(double scale, const std::vector<const ArtItem*>& items,
                   std::vector<Rendered>& out);
    bool writeSheet(const std::string& sheet, const Resolution& res, std::vector<Rendered>& frames);
    bool writeContactSheet();

    const ArtManifest& mManifest;
    Options mOptions;
    SvgTemplate mTemplate;
};

}  // namespace artc
