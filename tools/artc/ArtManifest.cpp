// Reading the art manifest and expanding SVG templates.
#include "tools/artc/ArtManifest.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "engine/io/JsonReader.h"

namespace artc {
namespace {

using nlohmann::json;

// Turns the JSON manifest into a flat list of checked items, and expands SVG templates into plain
// SVG text. ArtManifest::load lets Reader lay an item's fields over the defaults, makes one copy
// per "each" entry and one per "range" number, and checks names and sheets across the whole list
// at the end. Reader keeps its message in its own error field, which load copies to mError before
// it returns false. SvgTemplate works apart from that: expand reads a source and expandText calls
// itself for tags, includes, values and defaults, all appending to one output string.
bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    // An empty file puts the stream into a failed state here, but str() still gives an empty
    // string, so the function reports success with empty text.
    text << in.rdbuf();
    out = text.str();
    return true;
}

// The pattern is used as the snprintf format with one int argument, so it must have passed
// isNumberPattern first. "block%02d" with 7 gives "block07".
std::string formatNumbered(const std::string& pattern, int n) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern.c_str(), n);
    return buffer;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would not end.
std::string replaceAll(std::string text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

// True when `pattern` holds exactly one integer conversion (%d or %0Nd) and no other '%'.
bool isNumberPattern(const std::string& pattern) {
    int conversions = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        size_t j = i + 1;
        while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j]))) ++j;
        // Also rejects "%%" and a '%' at the end of the name. In "block%02d" the '%' is at 5, j
        // stops on the 'd' at 8 and one conversion is counted; "a%d_%d" counts two and fails
        // below.
        if (j >= pattern.size() || pattern[j] != 'd') return false;
        ++conversions;
        i = j;
    }
    return conversions == 1;
}

struct Reader {
    std::string file;
    std::string error;

    // Returns false so that a caller can record the reason and leave in one statement.
    bool fail(const std::string& where, const std::string& why) {
        error = file + ": " + where + ": " + why;
        return false;
    }

    // Applies the fields of `j` over `item`.
    bool applyFields(const json& j, ArtItem& item, const std::string& where) {
        if (!j.is_object()) return fail(where, "not an object");
        // Fields that are absent leave the item as it is, which lets an "each" entry override only
        // what it names. After a failure the item may be half changed, and load gives up on it.
        for (const auto& [key, value] : j.items()) {
            if (key == "name" || key == "source" || key == "sheet" || key == "folder") {
                if (!value.is_string()) return fail(where, "\"" + key + "\" is not a string");
                std::string s = value.get<std::string>();
                if (key == "name") item.name = s;
                if (key == "source") item.source = s;
                if (key == "sheet") item.sheet = s;
                if (key == "folder") item.folder = s;
            } else if (key == "size") {
                if (!value.is_array() || value.size() != 2 || !value[0].is_number_integer() ||
                    !value[1].is_number_integer()) {
                    return fail(where, "\"size\" must be [width, height] in whole points");
                }
                // Only the type is checked here; finish refuses zero and negative sizes once all
                // fields are in place.
                item.width = value[0].get<int>();
                item.height = value[1].get<int>();
            } else if (key == "scale") {
                if (!value.is_number()) return fail(where, "\"scale\" is not a number");
                item.fileScale = value.get<double>();
            } else if (key == "params") {
                if (!value.is_object()) return fail(where, "\"params\" is not an object");
                // Parameters merge key by key, so an "each" entry can change one and keep the
                // others of its base.
                for (const auto& [pk, pv] : value.items()) {
                    if (pv.is_string()) {
                        item.params[pk] = pv.get<std::string>();
                    } else if (pv.is_number()) {
                        // dump gives the number as JSON text, so 3 becomes "3" and 0.5 becomes
                        // "0.5".
                        item.params[pk] = pv.dump();
                    } else {
                        return fail(where, "parameter \"" + pk + "\" is not a string or number");
                    }
                }
            } else if (key != "range" && key != "each" && key != "comment") {
                // A misspelled field stops the load instead of being ignored. "range" and "each"
                // pass because load handles them itself, and "comment" is free text for the
                // manifest's writer.
                return fail(where, "unknown field \"" + key + "\"");
            }
        }
        return true;
    }

    // Checks run on the final item, after "each" and "range" are applied, so a base may lack
    // fields that its entries supply. Only an item that passes them all reaches out.
    bool finish(ArtItem& item, const std::string& where, std::vector<ArtItem>& out) {
        std::string at = where + " \"" + item.name + "\"";
        if (item.name.empty()) return fail(where, "missing \"name\"");
        if (item.source.empty()) return fail(at, "missing \"source\"");
        if (item.width <= 0 || item.height <= 0) return fail(at, "missing or empty \"size\"");
        // The length test means that ".png" alone does not count as a file name.
        bool isFile = item.name.size() > 4 && item.name.ends_with(".png");
        if (isFile && !item.sheet.empty()) {
            return fail(at, "a name ending \".png\" is an image file and cannot be on a sheet");
        }
        if (!isFile && item.sheet.empty()) {
            return fail(at, "a frame name needs a \"sheet\" (or end the name with \".png\")");
        }
        if (item.fileScale <= 0) return fail(at, "\"scale\" must be above 0");
        out.push_back(item);
        return true;
    }

    // Both ends are included: [1, 3] makes three items and [5, 5] makes one. Each item starts from
    // a fresh copy of base, so a number put into one does not carry over to the next.
    bool expandRange(const json& j, const ArtItem& base, const std::string& where,
                     std::vector<ArtItem>& out) {
        const json& range = j["range"];
        if (!range.is_array() || range.size() != 2 || !range[0].is_number_integer() ||
            !range[1].is_number_integer() || range[0].get<int>() > range[1].get<int>()) {
            return fail(where, "\"range\" must be [first, last]");
        }
        // Must come before the loop, because formatNumbered hands this name to snprintf as its
        // format.
        if (!isNumberPattern(base.name)) {
            return fail(where, "a ranged name needs one %d in it: \"" + base.name + "\"");
        }
        for (int n = range[0].get<int>(); n <= range[1].get<int>(); ++n) {
            ArtItem item = base;
            item.name = formatNumbered(base.name, n);
            for (auto& [key, value] : item.params) {
                value = replaceAll(value, "{{i}}", std::to_string(n));
            }
            // Makes {{i}} usable inside the SVG source as well. emplace keeps an "i" that the
            // manifest sets itself.
            item.params.emplace("i", std::to_string(n));
            if (!finish(item, where, out)) return false;
        }
        return true;
    }
};

}  // namespace

// A repeated call starts again from empty lists. After a false return the lists may hold part of
// the manifest, and mError gives the reason; it is not cleared on success.
bool ArtManifest::load(const std::string& path) {
    mSheets.clear();
    mItems.clear();
    std::string text;
    if (!readFile(path, text)) {
        mError = path + ": cannot read";
        return false;
    }
    std::optional<json> document = engine::readJson<json>(text, path, &mError);
    if (!document) return false;
    json& root = *document;
    Reader reader{path, {}};
    // contains must be tested before the [] lookup, which on a non-const object would add a
    // missing key as null.
    if (!root.is_object() || !root.contains("sheets") || !root["sheets"].is_array() ||
        !root.contains("items") || !root["items"].is_array()) {
        mError = path + ": needs \"sheets\" and \"items\" arrays";
        return false;
    }
    for (const json& s : root["sheets"]) {
        if (!s.is_string()) {
            mError = path + ": \"sheets\" holds a non-string";
            return false;
        }
        mSheets.push_back(s.get<std::string>());
    }
    std::set<std::string> knownSheets(mSheets.begin(), mSheets.end());
    const json& items = root["items"];
    for (size_t i = 0; i < items.size(); ++i) {
        std::string where = "items[" + std::to_string(i) + "]";
        ArtItem base;
        if (!reader.applyFields(items[i], base, where)) {
            mError = reader.error;
            return false;
        }
        const json& j = items[i];
        std::vector<ArtItem> bases;
        if (j.contains("each")) {
            if (!j["each"].is_array() || j["each"].empty()) {
                mError = path + ": " + where + ": \"each\" must be a non-empty array";
                return false;
            }
            for (size_t k = 0; k < j["each"].size(); ++k) {
                // Each entry starts from its own copy of the base, so entries do not affect one
                // another. The base itself is not added when "each" is present.
                ArtItem variant = base;
                std::string at = where + ".each[" + std::to_string(k) + "]";
                if (!reader.applyFields(j["each"][k], variant, at)) {
                    mError = reader.error;
                    return false;
                }
                bases.push_back(variant);
            }
        } else {
            bases.push_back(base);
        }
        for (ArtItem& b : bases) {
            // The two expansions multiply: three "each" entries with a range of [1, 4] give twelve
            // items.
            bool ok = j.contains("range") ? reader.expandRange(j, b, where, mItems)
                                          : reader.finish(b, where, mItems);
            if (!ok) {
                mError = reader.error;
                return false;
            }
        }
    }
    // This pass waits until all items are expanded, because ranged names exist only then:
    // "block%02d" over [1, 3] clashes with a separate item called "block02".
    std::set<std::string> names;
    for (const ArtItem& item : mItems) {
        if (!item.sheet.empty() && !knownSheets.count(item.sheet)) {
            mError = path + ": \"" + item.name + "\": unknown sheet \"" + item.sheet + "\"";
            return false;
        }
        // Frame names share one cache in the game, so a name may appear only once anywhere.
        if (!names.insert(item.name).second) {
            mError = path + ": \"" + item.name + "\" is listed twice";
            return false;
        }
    }
    return true;
}

// Replaces whatever out held. When it returns false after the source was read, out may contain the
// part expanded so far and should not be used.
bool SvgTemplate::expand(const std::string& file, const std::map<std::string, std::string>& params,
                         std::string& out, std::string& error) const {
    std::string text;
    if (!readFile(mArtDir + "/" + file, text)) {
        error = file + ": cannot read";
        return false;
    }
    out.clear();
    return expandText(text, file, params, 0, out, error);
}

// Appends to out without clearing it, so nested calls write straight into the place where their
// tag stood. The file argument only labels error messages.
bool SvgTemplate::expandText(const std::string& text, const std::string& file,
                             const std::map<std::string, std::string>& params, int depth,
                             std::string& out, std::string& error) const {
    // Depth grows for tag texts, values and defaults as well as includes. Text at depth 8 may
    // still be plain, but a tag in it fails because its own text would be expanded at depth 9.
    // This also stops values that refer to each other in a circle.
    if (depth > 8) {
        error = file + ": includes nest too deep (a file including itself?)";
        return false;
    }
    size_t pos = 0;
    while (true) {
        size_t open = text.find("{{", pos);
        if (open == std::string::npos) break;
        // Tags nest ("{{>faces/{{FACE}}.svg}}"): find the matching close, then expand the
        // tag's own text before reading it.
        size_t close = std::string::npos;
        int nesting = 1;
        for (size_t i = open + 2; i + 1 < text.size(); ++i) {
            if (text.compare(i, 2, "{{") == 0) {
                ++nesting;
                ++i;
            } else if (text.compare(i, 2, "}}") == 0 && --nesting == 0) {
                // In "{{>faces/{{FACE}}.svg}}" nesting rises to 2 at position 9, falls to 1 at 15
                // and reaches 0 at 21, which becomes close. With FACE set to "happy" the tag then
                // reads ">faces/happy.svg".
                close = i;
                break;
            } else if (text.compare(i, 2, "}}") == 0) {
                // An inner close: the test above has already lowered nesting, so only the second
                // brace is skipped here.
                ++i;
            }
        }
        if (close == std::string::npos) {
            error = file + ": \"{{\" without \"}}\"";
            return false;
        }
        out.append(text, pos, open - pos);
        std::string tag;
        if (!expandText(text.substr(open + 2, close - open - 2), file, params, depth + 1, tag,
                        error)) {
            return false;
        }
        if (!tag.empty() && tag[0] == '>') {
            // The path is relative to the art folder, not to the including file, and the included
            // text sees the same parameters.
            std::string included = tag.substr(1);
            std::string body;
            if (!readFile(mArtDir + "/" + included, body)) {
                error = file + ": included file \"" + included + "\" cannot be read";
                return false;
            }
            if (!expandText(body, included, params, depth + 1, out, error)) return false;
        } else {
            std::string key = tag, fallback;
            bool hasFallback = false;
            size_t bar = tag.find('|');
            if (bar != std::string::npos) {
                // The split is at the first bar, so "A|b|c" has the default "b|c", and "A|" has an
                // empty default that expands to nothing. Tags inside the default are already
                // expanded by now, so they need a value even when the key has one.
                key = tag.substr(0, bar);
                fallback = tag.substr(bar + 1);
                hasFallback = true;
            }
            auto found = params.find(key);
            // A parameter that is present but empty counts as found and gives nothing, not the
            // default.
            if (found != params.end()) {
                // A value may itself include a part ("{{>faces/happy.svg}}").
                if (!expandText(found->second, file, params, depth + 1, out, error)) return false;
            } else if (hasFallback) {
                if (!expandText(fallback, file, params, depth + 1, out, error)) return false;
            } else {
                error = file + ": parameter \"" + key + "\" has no value";
                return false;
            }
        }
        // Continues behind the tag in the original text; what was inserted is already fully
        // expanded and is not scanned again.
        pos = close + 2;
    }
    // Copies the rest after the last tag, or the whole text when it has no tags.
    out.append(text, pos, std::string::npos);
    return true;
}

}  // namespace artc
