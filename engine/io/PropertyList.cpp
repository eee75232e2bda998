// XML property lists to and from engine::Value trees, with pugixml.
#include "engine/io/PropertyList.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include <pugixml.hpp>

#include "engine/base/Log.h"

namespace engine {

namespace {

// Deeper nesting than any real file has; stops a hostile file from exhausting the stack.
constexpr int MAX_DEPTH = 200;

// Whitespace-only text that is an element's only child is kept, so a string of spaces survives.
// No end-of-line conversion: a string's "\r" must read back as written.
constexpr unsigned PARSE_FLAGS =
    pugi::parse_cdata | pugi::parse_escapes | pugi::parse_ws_pcdata_single;

// Cuts whitespace from both ends only, so "  12 \n" becomes "12" while inner line breaks stay. A
// null pointer gives an empty string. The lambda takes unsigned char because std::isspace is
// undefined for the negative char values that UTF-8 bytes can have.
std::string trim(const char* text) {
    std::string s = text ? text : "";
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    // base() of the reverse iterator points just past the last character that is not a space, so
    // the erase removes only the tail. Text of spaces alone is already empty by now.
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

// The whole text must be one number in the range of T. The caller trims first, since
// std::from_chars does not skip leading spaces; it also ignores the locale, so the decimal
// separator is always a point.
template <typename T>
bool parseNumber(std::string text, T& out) {
    // std::from_chars refuses a leading plus, which formatReal writes for "+infinity", so one is
    // removed. The check below still refuses a second one: "+5" gives 5, "++5" fails.
    if (!text.empty() && text[0] == '+') text.erase(0, 1);
    if (text.empty() || text[0] == '+') return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // Reaching the end matters as much as the error code: "12px" parses as 12 but stops at "p", so
    // it is refused.
    return ec == std::errc() && ptr == end;
}

// Instantiated for float as well as double so that each gets the shortest text for its own
// precision: 0.1f gives "0.1", but widened to double first it would give "0.10000000149011612".
template <typename T>
std::string formatReal(T value) {
    // Infinities and NaN get fixed spellings that parseNumber accepts, so they survive a write and
    // a read.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "+infinity" : "-infinity";
    // Shortest text that reads back as exactly the same value.
    char buffer[64];
    // The longest shortest-form double takes 24 characters, so the buffer has room to spare.
    // std::to_chars writes no terminator, which is why the string is built from the range up to
    // ptr.
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string("0");
}

size_t lineAt(const std::string& xml, ptrdiff_t offset) {
    if (offset < 0) return 0;
    size_t end = std::min(xml.size(), static_cast<size_t>(offset));
    return 1 + static_cast<size_t>(std::count(xml.begin(), xml.begin() + end, '\n'));
}

// Converts parsed XML to values; the first problem stops it and is kept for the one log line.
class Reader {
  public:
    bool failed() const { return !mError.empty(); }
    const std::string& error() const { return mError; }
    ptrdiff_t offset() const { return mOffset; }

    // Always returns false, so a caller can record the problem and leave in one statement. Only
    // the first message is kept. It must not be empty, because failed() tests the text itself.
    bool fail(const pugi::xml_node& node, const std::string& message) {
        if (mError.empty()) {
            mError = message;
            mOffset = node.offset_debug();
        }
        return false;
    }

    // The one element inside <plist>, which must be named `expected`.
    pugi::xml_node rootValue(const pugi::xml_document& doc, const char* expected) {
        pugi::xml_node plist = doc.document_element();
        if (std::strcmp(plist.name(), "plist") != 0) {
            fail(plist, std::string("root element is <") + plist.name() + ">, not <plist>");
            return {};
        }
        pugi::xml_node found;
        for (pugi::xml_node child : plist.children()) {
            // Blank text passes this check and is then skipped by the type test; any other text
            // ends the read.
            if (!checkStray(child)) return {};
            if (child.type() != pugi::node_element) continue;
            if (found) {
                fail(child, "more than one value inside <plist>");
                return {};
            }
            found = child;
        }
        if (!found) {
            fail(plist, "empty <plist>");
            return {};
        }
        if (std::strcmp(found.name(), expected) != 0) {
            fail(found, std::string("expected <") + expected + "> inside <plist>, found <" +
                            found.name() + ">");
            return {};
        }
        return found;
    }

    // Converts one element, calling readArray and readDict for containers, which call back with
    // depth + 1. The root container is read at depth 0, so its direct values have depth 1 and a
    // value at depth 201 is refused. When this returns false, `out` must not be used.
    bool readValue(const pugi::xml_node& node, Value& out, int depth) {
        if (depth > MAX_DEPTH) return fail(node, "values nested too deeply");
        const char* name = node.name();
        if (std::strcmp(name, "string") == 0) {
            out = Value(std::string(node.text().get()));
        } else if (std::strcmp(name, "integer") == 0) {
            long long number = 0;
            if (!parseNumber(trim(node.text().get()), number)) {
                return fail(node, std::string("bad integer \"") + node.text().get() + "\"");
            }
            // Values beyond int (server ids, timestamps) are kept as doubles rather than cut.
            if (number >= std::numeric_limits<int>::min() &&
                number <= std::numeric_limits<int>::max()) {
                out = Value(static_cast<int>(number));
            } else {
                // 3000000000 is above the int maximum of 2147483647, so it becomes a double, and
                // writeValue would later save it as a <real>. Doubles hold whole numbers exactly
                // up to 2^53. A number too large for long long has already failed above as a bad
                // integer.
                out = Value(static_cast<double>(number));
            }
        } else if (std::strcmp(name, "real") == 0) {
            std::string text = trim(node.text().get());
            // writeValue marks floats with this attribute, so the value keeps its type across a
            // save. A missing attribute reads as empty text, which makes a plain <real> a double.
            bool isFloat = std::strcmp(node.attribute("type").value(), "float") == 0;
            bool ok = false;
            if (isFloat) {
                float f = 0;
                ok = parseNumber(text, f);
                out = Value(f);
            } else {
                double d = 0;
                ok = parseNumber(text, d);
                out = Value(d);
            }
            if (!ok) return fail(node, "bad real \"" + text + "\"");
        } else if (std::strcmp(name, "true") == 0) {
            out = Value(true);
        } else if (std::strcmp(name, "false") == 0) {
            out = Value(false);
        } else if (std::strcmp(name, "date") == 0 || std::strcmp(name, "data") == 0) {
            // Both stay plain text: a date is not interpreted and data is not decoded. Written out
            // again, they become <string> elements.
            out = Value(trim(node.text().get()));
        } else if (std::strcmp(name, "array") == 0) {
            // The container is filled locally and moved into `out` only on success, so a failure
            // inside it never leaves a half-read array there.
            ValueVector vector;
            if (!readArray(node, vector, depth)) return false;
            out = Value(std::move(vector));
        } else if (std::strcmp(name, "dict") == 0) {
            ValueMap map;
            if (!readDict(node, map, depth)) return false;
            out = Value(std::move(map));
        } else {
            return fail(node, std::string("unknown tag <") + name + ">");
        }
        return true;
    }

    bool readArray(const pugi::xml_node& node, ValueVector& out, int depth) {
        for (pugi::xml_node child : node.children()) {
            if (!checkStray(child)) return false;
            if (child.type() != pugi::node_element) continue;
            Value value;
            if (!readValue(child, value, depth + 1)) return false;
            out.push_back(std::move(value));
        }
        return true;
    }

    // Expects <key> and value elements in turn; haveKey is true between a key and its value. If a
    // key occurs twice, the later value replaces the earlier one.
    bool readDict(const pugi::xml_node& node, ValueMap& out, int depth) {
        std::string key;
        bool haveKey = false;
        pugi::xml_node keyNode;
        for (pugi::xml_node child : node.children()) {
            if (!checkStray(child)) return false;
            if (child.type() != pugi::node_element) continue;
            if (std::strcmp(child.name(), "key") == 0) {
                // Two keys in a row: the error points at the first, the one left without a value,
                // not at the key just reached.
                if (haveKey) return fail(keyNode, "key \"" + key + "\" has no value");
                key = child.text().get();
                haveKey = true;
                keyNode = child;
                continue;
            }
            if (!haveKey) {
                return fail(child, std::string("<") + child.name() + "> without a <key> in <dict>");
            }
            Value value;
            if (!readValue(child, value, depth + 1)) return false;
            out[key] = std::move(value);
            haveKey = false;
        }
        // The loop notices a missing value only when another key follows, so a key that ends the
        // dict is caught here.
        if (haveKey) return fail(keyNode, "key \"" + key + "\" has no value");
        return true;
    }

  private:
    // Text between the elements of a container is a broken file, not something to skip.
    bool checkStray(const pugi::xml_node& child) {
        auto type = child.type();
        // Whitespace has to be let through: the parse flags keep it when it is a container's only
        // child, as in an <array> holding nothing but a line break.
        if ((type == pugi::node_pcdata || type == pugi::node_cdata) &&
            !trim(child.value()).empty()) {
            return fail(child, "stray text \"" + trim(child.value()) + "\" in <" +
                                   child.parent().name() + ">");
        }
        return true;
    }

    // Empty as long as nothing has failed.
    std::string mError;
    ptrdiff_t mOffset = -1;
};

// Shared by both root kinds: parse the XML, find the root value, convert it. Any failure logs one
// line with source and line number and returns an empty result, never the part read so far.
template <typename Result>
Result parseRoot(const std::string& xml, const std::string& source, const char* rootName) {
    pugi::xml_document doc;
    // load_buffer parses its own copy, so `xml` stays unchanged and lineAt can count newlines in
    // it afterwards.
    pugi::xml_parse_result parsed =
        doc.load_buffer(xml.data(), xml.size(), PARSE_FLAGS, pugi::encoding_utf8);
    if (!parsed) {
        logError("%s:%zu: malformed property list: %s", source.c_str(), lineAt(xml, parsed.offset),
                 parsed.description());
        return {};
    }
    Reader reader;
    Result result;
    pugi::xml_node root = reader.rootValue(doc, rootName);
    // rootValue returns a null node after recording its error, so the conversion is skipped and
    // the failed() check below reports it.
    if (root) {
        // Chosen at compile time, because readDict takes only a ValueMap and readArray only a
        // ValueVector.
        if constexpr (std::is_same_v<Result, ValueMap>) {
            reader.readDict(root, result, 0);
        } else {
            reader.readArray(root, result, 0);
        }
    }
    if (reader.failed()) {
        logError("%s:%zu: bad property list: %s", source.c_str(), lineAt(xml, reader.offset()),
                 reader.error().c_str());
        return {};
    }
    return result;
}

bool readFile(const std::string& path, std::string& out) {
    // Binary mode keeps "\r\n" as stored on platforms that would otherwise translate it.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        logError("property list not found: %s", path.c_str());
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        logError("cannot read property list %s", path.c_str());
        return false;
    }
    return true;
}

// Declared ahead because writeDict and writeArray call it and it calls them for nested containers.
void writeValue(pugi::xml_node parent, const Value& value);

// Each key must be followed by exactly one value element, or readDict would refuse the file.
// writeValue keeps to this even for NONE, where it appends an empty string.
void writeDict(pugi::xml_node node, const ValueMap& map) {
    for (const auto& [key, value] : map) {
        node.append_child("key").text().set(key.c_str());
        writeValue(node, value);
    }
}

void writeArray(pugi::xml_node node, const ValueVector& vector) {
    for (const auto& value : vector) writeValue(node, value);
}

void writeValue(pugi::xml_node parent, const Value& value) {
    switch (value.getType()) {
        case Value::Type::NONE:
            // No plist form for "nothing": an empty string reads back as 0, false or "".
            parent.append_child("string");
            break;
        case Value::Type::BOOLEAN:
            // A boolean is the element name itself, with no text inside.
            parent.append_child(value.asBool() ? "true" : "false");
            break;
        case Value::Type::INTEGER:
            parent.append_child("integer").text().set(std::to_string(value.asInt()).c_str());
            break;
        case Value::Type::FLOAT: {
            pugi::xml_node real = parent.append_child("real");
            // readValue looks for this mark; without it the number would come back as a double.
            real.append_attribute("type").set_value("float");
            real.text().set(formatReal(value.asFloat()).c_str());
            break;
        }
        case Value::Type::DOUBLE:
            parent.append_child("real").text().set(formatReal(value.asDouble()).c_str());
            break;
        case Value::Type::STRING:
            parent.append_child("string").text().set(value.asString().c_str());
            break;
        case Value::Type::VECTOR:
            writeArray(parent.append_child("array"), value.asValueVector());
            break;
        case Value::Type::MAP:
            writeDict(parent.append_child("dict"), value.asValueMap());
            break;
    }
}

// Builds the document around the root value. `fill` gets the <plist> node and must append exactly
// one element, since rootValue accepts neither none nor several.
template <typename Fill>
std::string writeDocument(Fill fill) {
    pugi::xml_document doc;
    // pugixml adds a declaration of its own on saving only when the document has none, so this one
    // is not doubled.
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version").set_value("1.0");
    decl.append_attribute("encoding").set_value("UTF-8");
    doc.append_child(pugi::node_doctype)
        .set_value(
            "plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"");
    pugi::xml_node plist = doc.append_child("plist");
    plist.append_attribute("version").set_value("1.0");
    fill(plist);
    std::ostringstream out;
    // The indentation adds whitespace between elements, which the reader drops or ignores.
    doc.save(out, "\t", pugi::format_indent, pugi::encoding_utf8);
    return out.str();
}

// Reads "{a,b}" or "{{a,b},{c,d}}" into `numbers`; spaces anywhere are ignored.
bool parseBraces(const std::string& text, int count, float* numbers) {
    std::string s;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) s += c;
    }
    // The parser is a cursor over the text without spaces: each lambda moves `pos` forward only
    // when it matches, and the && chains stop at the first mismatch.
    size_t pos = 0;
    auto expect = [&](char c) {
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    };
    auto number = [&](float& out) {
        // A number runs up to the next comma or closing brace. `pos` is left on that character so
        // that the following expect() consumes it.
        size_t end = s.find_first_of(",}", pos);
        if (end == std::string::npos || !parseNumber(s.substr(pos, end - pos), out)) return false;
        pos = end;
        return true;
    };
    auto pair = [&](float* out) {
        return expect('{') && number(out[0]) && expect(',') && number(out[1]) && expect('}');
    };
    // A count of 2 reads one pair; any other count reads two, so `numbers` then needs room for
    // four. "{{1,2},{3,4}}" fills 1, 2 from the first pair and 3, 4 from the second.
    bool ok = count == 2
                  ? pair(numbers)
                  : expect('{') && pair(numbers) && expect(',') && pair(numbers + 2) && expect('}');
    // Text left after the last brace is an error, so "{1,2}3" is refused.
    return ok && pos == s.size();
}

}  // namespace

// `source` only names the text in log messages. A failure and an empty <dict> both return an empty
// map; only the log tells them apart.
ValueMap PropertyList::parseMap(const std::string& xml, const std::string& source) {
    return parseRoot<ValueMap>(xml, source, "dict");
}

ValueVector PropertyList::parseVector(const std::string& xml, const std::string& source) {
    return parseRoot<ValueVector>(xml, source, "array");
}

// The path doubles as the source name, so parse errors are logged with file and line.
ValueMap PropertyList::readMapFile(const std::string& path) {
    std::string xml;
    if (!readFile(path, xml)) return {};
    return parseMap(xml, path);
}

ValueVector PropertyList::readVectorFile(const std::string& path) {
    std::string xml;
    if (!readFile(path, xml)) return {};
    return parseVector(xml, path);
}

std::string PropertyList::writeMap(const ValueMap& map) {
    return writeDocument([&](pugi::xml_node plist) { writeDict(plist.append_child("dict"), map); });
}

std::string PropertyList::writeVector(const ValueVector& vector) {
    return writeDocument(
        [&](pugi::xml_node plist) { writeArray(plist.append_child("array"), vector); });
}

// Malformed text is logged and gives ZERO. parseBraces may have stored the first number before
// failing, so `n` is not used in that case.
Vec2 PropertyList::parseVec2(const std::string& text) {
    float n[2] = {0, 0};
    if (!parseBraces(text, 2, n)) {
        logError("bad point text \"%s\" (expected {x,y})", text.c_str());
        return Vec2::ZERO;
    }
    return {n[0], n[1]};
}

Size PropertyList::parseSize(const std::string& text) {
    float n[2] = {0, 0};
    if (!parseBraces(text, 2, n)) {
        logError("bad size text \"%s\" (expected {w,h})", text.c_str());
        return Size::ZERO;
    }
    return {n[0], n[1]};
}

// The first pair is the origin and the second the size, the same order formatRect writes.
Rect PropertyList::parseRect(const std::string& text) {
    float n[4] = {0, 0, 0, 0};
    if (!parseBraces(text, 4, n)) {
        logError("bad rectangle text \"%s\" (expected {{x,y},{w,h}})", text.c_str());
        return Rect::ZERO;
    }
    return {n[0], n[1], n[2], n[3]};
}

// Appended piece by piece: GCC 12 reports a false -Wrestrict on "{" + std::string at -O3.
std::string PropertyList::formatVec2(const Vec2& v) {
    std::string text = "{";
    text += formatReal(v.x);
    text += ',';
    text += formatReal(v.y);
    text += '}';
    return text;
}

// A size has the same text form as a point, so {w,h} goes through formatVec2.
std::string PropertyList::formatSize(const Size& s) {
    return formatVec2({s.width, s.height});
}

// Nests the two pairs in outer braces, for example "{{1,2},{3,4}}", which parseRect reads back to
// the same floats.
std::string PropertyList::formatRect(const Rect& r) {
    std::string text = "{";
    text += formatVec2(r.origin);
    text += ',';
    text += formatSize(r.size);
    text += '}';
    return text;
}

}  // namespace engine
