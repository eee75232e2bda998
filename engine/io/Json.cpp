// JSON text to node tree, read through nlohmann-json's event parser so that member order and
// repeated keys survive exactly as written.
#include "engine/io/Json.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/io/JsonReader.h"

namespace engine {

namespace {

// Both limits are tested before the cast, since converting a double outside the int range is
// undefined behaviour in C++. For example 3e9 gives 2147483647, while 2.9 passes both tests and is
// cut to 2.
int saturateInt(double value) {
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

// The double nearest to INT64_MAX is 2^63 itself, one more than the type can hold, so the upper
// test must be >= for the cast below to stay in range.
int64_t saturateInt64(double value) {
    // 2^63 is exactly representable; anything at or beyond it saturates.
    if (value >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}
}  // namespace

// Builds the tree from parser events. Nodes under construction live on a stack by value and move
// into their parent when they close, so no pointer into a growing vector is ever held.
struct JsonBuilder {
    std::vector<Json> stack;
    std::unique_ptr<Json> root;
    // The key event arrives before its value, so the name waits here until make() moves it into
    // the next node. Array elements and the root find it empty.
    std::string pendingKey;
    size_t errorOffset = 0;
    std::string errorText;

    Json make(Json::Type type) {
        Json node;
        node.mType = type;
        // A moved-from string has an unspecified value, hence the explicit clear that follows.
        // Without it an old key could name the next array element.
        node.mName = std::move(pendingKey);
        pendingKey.clear();
        return node;
    }

    // Receives finished nodes only. With no container open the node is the whole document,
    // otherwise it joins the innermost open one, which keeps children in text order.
    bool add(Json node) {
        if (stack.empty()) {
            root = std::make_unique<Json>(std::move(node));
        } else {
            stack.back().mChildren.push_back(std::move(node));
        }
        return true;
    }

    bool open(Json::Type type) {
        stack.push_back(make(type));
        return true;
    }

    // The node leaves the stack before add() runs, so add() sees the parent on top. For {"a":[1]}
    // the stack holds the object, then the array named a; the first close moves the array into the
    // object, the second makes the object the root.
    bool close() {
        Json node = std::move(stack.back());
        stack.pop_back();
        return add(std::move(node));
    }

    // Shared by both integer events. The int is clamped from the 64-bit value rather than from the
    // double, which cannot hold every integer beyond 2^53.
    bool number(double asDouble, int64_t asInt64, bool isInteger) {
        Json node = make(Json::Type::NUMBER);
        node.mDouble = asDouble;
        node.mInt64 = asInt64;
        node.mInt = asInt64 > std::numeric_limits<int>::max()   ? std::numeric_limits<int>::max()
                    : asInt64 < std::numeric_limits<int>::min() ? std::numeric_limits<int>::min()
                                                                : static_cast<int>(asInt64);
        node.mIsInteger = isInteger;
        return add(std::move(node));
    }

    // The event interface nlohmann's sax_parse expects.
    bool null() { return add(make(Json::Type::NUL)); }
    // The number fields are filled too, so valueInt() reads 1 or 0. The type stays BOOLEAN, so
    // getInt() on this node still returns its fallback.
    bool boolean(bool value) {
        Json node = make(Json::Type::BOOLEAN);
        node.mInt = value ? 1 : 0;
        node.mInt64 = node.mInt;
        node.mDouble = node.mInt;
        return add(std::move(node));
    }
    bool number_integer(nlohmann::json::number_integer_t value) {
        return number(static_cast<double>(value), value, true);
    }
    // Values above INT64_MAX saturate in the integer fields but keep their magnitude in the
    // double: 18446744073709551615 reads as 9223372036854775807 from valueInt64() and as about
    // 1.8e19 from valueDouble().
    bool number_unsigned(nlohmann::json::number_unsigned_t value) {
        int64_t asInt64 = value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                              ? std::numeric_limits<int64_t>::max()
                              : static_cast<int64_t>(value);
        return number(static_cast<double>(value), asInt64, true);
    }
    bool number_float(nlohmann::json::number_float_t value, const std::string&) {
        // An infinity becomes the largest double of its sign. A NaN fails the > 0 test and takes
        // the lowest one, so the saturating casts below get a finite number.
        if (!std::isfinite(value))
            value = value > 0 ? std::numeric_limits<double>::max()
                              : std::numeric_limits<double>::lowest();
        // mIsInteger keeps its default of false, so 1.0 reads as 1 through getInt() yet is written
        // back by dump() as 1.0.
        Json node = make(Json::Type::NUMBER);
        node.mDouble = value;
        node.mInt = saturateInt(value);
        node.mInt64 = saturateInt64(value);
        return add(std::move(node));
    }
    bool string(std::string& value) {
        Json node = make(Json::Type::STRING);
        node.mString = std::move(value);
        return add(std::move(node));
    }
    bool binary(nlohmann::json::binary_t&) { return false; }
    bool start_object(size_t) { return open(Json::Type::OBJECT); }
    bool key(std::string& value) {
        pendingKey = std::move(value);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(size_t) { return open(Json::Type::ARRAY); }
    bool end_array() { return close(); }
    // Returning false stops the parser. The position and reason are kept here because parse()
    // builds the full message, with line and column, from the source text.
    bool parse_error(size_t position, const std::string&, const nlohmann::json::exception& error) {
        errorOffset = position;
        errorText = error.what();
        return false;
    }
};

std::unique_ptr<Json> Json::parse(std::string_view text, const std::string& sourceName) {
    bool blank = text.find_first_not_of(" \t\r\n") == std::string_view::npos;
    // Blank text returns before any reporting, so an empty reply leaves no error in the log.
    if (blank) return nullptr;
    const std::string where = sourceName.empty() ? std::string("JSON text") : sourceName;
    // Replies come from the network: the recursive parts (dump, destruction) must not meet text
    // nested past the project's one limit.
    std::string message = jsonNestingError(text, where);
    if (message.empty()) {
        JsonBuilder builder;
        // The last two arguments make the parser strict: text after the first value is an error,
        // and comments are not accepted.
        bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                            nlohmann::json::input_format_t::json, true, false);
        // Both conditions count: text such as "1 x" has already set the root when the trailing x
        // makes the parse fail.
        if (ok && builder.root) return std::move(builder.root);
        message =
            jsonSyntaxError(text, where, builder.errorOffset) + " (" + builder.errorText + ")";
    }
    reportJsonError(message, nullptr);
    return nullptr;
}

const Json* Json::at(size_t index) const {
    return index < mChildren.size() ? &mChildren[index] : nullptr;
}

const Json* Json::getItem(std::string_view name) const {
    // A linear scan in text order, so {"a":1,"a":2} yields 1 for a. Elements of an array have
    // empty names and are reached by at() instead.
    for (const Json& child : mChildren) {
        if (child.mName == name) return &child;
    }
    return nullptr;
}

std::string Json::getString(std::string_view name, const std::string& fallback) const {
    const Json* item = getItem(name);
    return item && item->isString() ? item->mString : fallback;
}

int Json::getInt(std::string_view name, int fallback) const {
    const Json* item = getItem(name);
    // A fractional number is accepted as well: 2.9 gives 2, and a value beyond the int range gives
    // the nearest limit, not the fallback.
    return item && item->isNumber() ? item->mInt : fallback;
}

float Json::getFloat(std::string_view name, float fallback) const {
    const Json* item = getItem(name);
    return item && item->isNumber() ? item->valueFloat() : fallback;
}

double Json::getDouble(std::string_view name, double fallback) const {
    const Json* item = getItem(name);
    return item && item->isNumber() ? item->mDouble : fallback;
}

bool Json::getBool(std::string_view name, bool fallback) const {
    const Json* item = getItem(name);
    return item && item->isBool() ? item->mInt != 0 : fallback;
}

namespace {
// Recurses once per nesting level; for parsed trees the check in parse() bounds that depth.
void dumpNode(const Json& node, std::string& out) {
    switch (node.type()) {
        case Json::Type::NUL:
            out += "null";
            break;
        case Json::Type::BOOLEAN:
            out += node.valueInt() ? "true" : "false";
            break;
        case Json::Type::NUMBER:
            // The isInteger() choice keeps large integers exact, since going through the double
            // would round values such as 9007199254740993.
            out += node.isInteger() ? nlohmann::json(node.valueInt64()).dump()
                                    : nlohmann::json(node.valueDouble()).dump();
            break;
        case Json::Type::STRING:
            // Borrowing the library's dump gives correct quoting and escapes. The replace handler
            // substitutes bytes that are not valid UTF-8, where the default handler would throw.
            out += nlohmann::json(node.valueString())
                       .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            break;
        case Json::Type::ARRAY:
        case Json::Type::OBJECT: {
            bool object = node.isObject();
            out += object ? '{' : '[';
            bool first = true;
            for (const Json& child : node.children()) {
                if (!first) out += ',';
                first = false;
                if (object) {
                    out += nlohmann::json(child.name())
                               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
                    out += ':';
                }
                dumpNode(child, out);
            }
            out += object ? '}' : ']';
            break;
        }
    }
}
}  // namespace

std::string Json::dump() const {
    std::string out;
    dumpNode(*this, out);
    return out;
}

}  // namespace engine
