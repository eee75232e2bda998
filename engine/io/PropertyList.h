// Reading and writing XML property lists (the format of sprite sheets, particle files, layouts
// and saved games) as engine::Value trees.
#pragma once

#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Value.h"

namespace engine {

// Kinds: <integer> -> INTEGER, <real> -> DOUBLE, <string> -> STRING, <true/>/<false/> ->
// BOOLEAN, <array> -> VECTOR, <dict> -> MAP; <date> and <data> read as STRING (their text).
//
// Float vs double: both are written as <real> so any plist reader accepts the file. Each is
// written as the shortest decimal that reads back as exactly the same value (never more than 9
// significant digits for a float, 17 for a double), and a float's element carries the attribute
// type="float" (<real type="float">0.1</real>). Other readers ignore the attribute and still see
// a real; we read it back as FLOAT, so a saved float stays the same float and a double the same
// double. Non-finite reals are written "nan", "+infinity", "-infinity".
// <integer> values outside the int range read as DOUBLE rather than being cut. A null Value is
// written as an empty <string/>.
//
// Errors (malformed XML, wrong root, unknown tags, bad numbers) give an empty result and exactly
// one logged error naming `source` and the line.
class PropertyList {
  public:
    // `source` names the file in error messages.
    static ValueMap parseMap(const std::string& xml, const std::string& source);
    static ValueVector parseVector(const std::string& xml, const std::string& source);
    // Reads `path` as given (no search-path lookup). Missing file: empty + one logged error.
    static ValueMap readMapFile(const std::string& path);
    static ValueVector readVectorFile(const std::string& path);

    static std::string writeMap(const ValueMap& map);
    static std::string writeVector(const ValueVector& vector);

    // "{x,y}" -> Vec2, "{w,h}" -> Size, "{{x,y},{w,h}}" -> Rect, spaces allowed anywhere. Bad
    // text gives zero and one logged error quoting it.
    static Vec2 parseVec2(const std::string& text);
    static Size parseSize(const std::string& text);
    static Rect parseRect(const std::string& text);
    // The reverse, as the sprite-sheet packer writes them ("{1,2}", "{{0,0},{32,16}}").
    static std::string formatVec2(const Vec2& v);
    static std::string formatSize(const Size& s);
    static std::string formatRect(const Rect& r);
};

}  // namespace engine
