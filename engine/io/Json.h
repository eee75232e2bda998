// A parsed JSON document as a tree of named nodes, the form in which the game reads server replies
// and other JSON data. Child order is kept exactly as in the text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One node: its name (the key inside its parent object, empty elsewhere), its type, its children
// (members of an object or elements of an array, in text order) and its value. A number carries
// both an integer and a float value; true reads as integer 1, false as 0.
class Json {
  public:
    enum class Type { NUL, BOOLEAN, NUMBER, STRING, ARRAY, OBJECT };

    // Parses `text`; an empty (or blank) or invalid text gives null. Invalid text, or text nested
    // deeper than JSON_MAX_NESTING (JsonReader.h), is logged as an error naming `sourceName`, the
    // line, column and byte offset.
    static std::unique_ptr<Json> parse(std::string_view text, const std::string& sourceName = "");

    Json() = default;
    Json(Json&&) noexcept = default;
    Json& operator=(Json&&) noexcept = default;

    const std::string& name() const { return mName; }
    Type type() const { return mType; }
    bool isNull() const { return mType == Type::NUL; }
    bool isBool() const { return mType == Type::BOOLEAN; }
    bool isNumber() const { return mType == Type::NUMBER; }
    // True for numbers written without fraction or exponent.
    bool isInteger() const { return mType == Type::NUMBER && mIsInteger; }
    bool isString() const { return mType == Type::STRING; }
    bool isArray() const { return mType == Type::ARRAY; }
    bool isObject() const { return mType == Type::OBJECT; }

    const std::string& valueString() const { return mString; }
    // The integer value, saturated to the int range (fractions are cut toward zero).
    int valueInt() const { return mInt; }
    int64_t valueInt64() const { return mInt64; }
    float valueFloat() const { return static_cast<float>(mDouble); }
    double valueDouble() const { return mDouble; }

    const std::vector<Json>& children() const { return mChildren; }
    size_t size() const { return mChildren.size(); }
    // The i-th child, or null past the end.
    const Json* at(size_t index) const;

    // The first direct child named exactly `name` (case-sensitive), or null.
    const Json* getItem(std::string_view name) const;
    // Typed lookups of a direct child: `fallback` when it is missing or of another type.
    std::string getString(std::string_view name, const std::string& fallback = "") const;
    int getInt(std::string_view name, int fallback = 0) const;
    float getFloat(std::string_view name, float fallback = 0) const;
    double getDouble(std::string_view name, double fallback = 0) const;
    bool getBool(std::string_view name, bool fallback = false) const;

    // Compact JSON text of this node (its name is not part of it).
    std::string dump() const;

  private:
    friend struct JsonBuilder;

    std::string mName;
    Type mType = Type::NUL;
    bool mIsInteger = false;
    std::string mString;
    int mInt = 0;
    int64_t mInt64 = 0;
    double mDouble = 0;
    std::vector<Json> mChildren;
};

}  // namespace engine
