// The list of every picture the game ships: which SVG source (and parameters) draws it, its size
// in points, and whether it goes on a sprite sheet or into a file of its own.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace artc {

struct ArtItem {
    std::string name;                           // frame name, or a file name ending ".png"
    std::string source;                         // SVG file relative to the art folder
    std::map<std::string, std::string> params;  // {{KEY}} replacements in the source
    int width = 0;                              // size in points (pixels at 1x)
    int height = 0;
    std::string sheet;  // sprite sheet base name ("playScene"); empty for a file
    // For files: "" puts one into each resolution folder; any other folder name (for example
    // "Published-iOS") gets a single file rendered at `fileScale`.
    std::string folder;
    double fileScale = 1.0;
};

// Reads manifest.json. The file's shape:
//   { "sheets": ["playScene", ...],
//     "items": [ { "name", "source", "size": [w, h], "sheet" | "folder", "scale", "params",
//                  "range": [first, last]   -> one item per number; "%d"/"%02d" in the name and
//                                              "{{i}}" in parameter values and sources take the
//                                              number,
//                  "each": [ {fields...} ]  -> one item per entry, its fields over the base } ] }
// Errors name the file and the item ("manifest.json: items[4] \"block20_01\": ...").
class ArtManifest {
  public:
    bool load(const std::string& path);

    const std::vector<std::string>& sheets() const { return mSheets; }
    const std::vector<ArtItem>& items() const { return mItems; }
    const std::string& error() const { return mError; }

  private:
    std::vector<std::string> mSheets;
    std::vector<ArtItem> mItems;
    std::string mError;
};

// Expands a source: "{{>file.svg}}" includes another file from the art folder (nested includes
// allowed, a few levels deep), "{{KEY}}" or "{{KEY|default}}" takes a parameter. An unknown
// parameter without a default, a missing file or a runaway include is an error.
class SvgTemplate {
  public:
    explicit SvgTemplate(std::string artDir) : mArtDir(std::move(artDir)) {}

    bool expand(const std::string& file, const std::map<std::string, std::string>& params,
                std::string& out, std::string& error) const;

  private:
    bool expandText(const std::string& text, const std::string& file,
                    const std::map<std::string, std::string>& params, int depth, std::string& out,
                    std::string& error) const;

    std::string mArtDir;
};

}  // namespace artc
