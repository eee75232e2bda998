// A dynamically typed value as property lists and layouts hold them: null, bool, int, float,
// double, string, vector or string-keyed map. Reading a value as another kind converts it; a null
// (or missing) value reads as 0, false or empty.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Value;
using ValueVector = std::vector<Value>;
using ValueMap = std::map<std::string, Value>;

class Value {
  public:
    enum class Type { NONE, BOOLEAN, INTEGER, FLOAT, DOUBLE, STRING, VECTOR, MAP };

    static const Value Null;

    Value() = default;
    Value(bool v);
    Value(int v);
    Value(float v);
    Value(double v);
    Value(const char* v);
    Value(std::string v);
    Value(ValueVector v);
    Value(ValueMap v);
    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;

    Type getType() const { return mType; }
    bool isNull() const { return mType == Type::NONE; }

    bool asBool() const;
    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    std::string asString() const;
    // The held vector or map; an empty one for any other kind.
    const ValueVector& asValueVector() const;
    const ValueMap& asValueMap() const;
    ValueVector& asValueVector();
    ValueMap& asValueMap();

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    // A readable form for logs and test failures.
    std::string getDescription() const;

  private:
    void reset();
    void copyFrom(const Value& other);

    Type mType = Type::NONE;
    union {
        bool b;
        int i;
        float f;
        double d;
    } mNumber{};
    std::string mString;
    std::unique_ptr<ValueVector> mVector;
    std::unique_ptr<ValueMap> mMap;
};

// The value at `key`, or Value::Null when absent.
const Value& valueAt(const ValueMap& map, const std::string& key);

}  // namespace engine
