// Conversions between value kinds follow the rule "null reads as zero, false or empty".
#include "engine/base/Value.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace engine {

// Holds one value of several kinds behind a type tag. The scalars share a union, while string,
// vector and map each have a member of their own, and the tag says which one counts. Const readers
// switch on the tag and convert without changing the value; the non-const container getters turn
// the value itself into the container asked for. Copies are deep, and a move leaves its source
// null.
const Value Value::Null;

namespace {
// Const reads of other kinds return references to these, so they need no temporary.
const ValueVector kEmptyVector;
const ValueMap kEmptyMap;

// Numbers from files may be anything: out of the int range they saturate, NaN reads as 0
// (a plain cast would be undefined).
int saturatedInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int before the minus applies.
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

// 17 significant digits bring a double back unchanged from its text, at the price of 0.1 reading
// 0.10000000000000001.
std::string formatNumber(double v) {
    std::ostringstream out;
    out.precision(17);
    out << v;
    return out.str();
}

// 9 digits are enough for a float; formatNumber() would show 0.1f as 0.10000000149011612.
std::string formatFloat(float v) {
    std::ostringstream out;
    out.precision(9);
    out << v;
    return out.str();
}
}  // namespace

Value::Value(bool v) : mType(Type::BOOLEAN) {
    mNumber.b = v;
}
Value::Value(int v) : mType(Type::INTEGER) {
    mNumber.i = v;
}
Value::Value(float v) : mType(Type::FLOAT) {
    mNumber.f = v;
}
Value::Value(double v) : mType(Type::DOUBLE) {
    mNumber.d = v;
}
// A null pointer becomes an empty string, not a null value; std::string cannot be built from null.
Value::Value(const char* v) : mType(Type::STRING), mString(v ? v : "") {}
Value::Value(std::string v) : mType(Type::STRING), mString(std::move(v)) {}
Value::Value(ValueVector v)
    : mType(Type::VECTOR), mVector(std::make_unique<ValueVector>(std::move(v))) {}
Value::Value(ValueMap v) : mType(Type::MAP), mMap(std::make_unique<ValueMap>(std::move(v))) {}
Value::Value(const Value& other) {
    copyFrom(other);
}
Value::Value(Value&& other) noexcept
    : mType(other.mType),
      mNumber(other.mNumber),
      mString(std::move(other.mString)),
      mVector(std::move(other.mVector)),
      mMap(std::move(other.mMap)) {
    // The moved pointers are now empty, so a tag left at VECTOR or MAP would make operator== and
    // getDescription() dereference null.
    other.mType = Type::NONE;
}
Value::~Value() = default;

Value& Value::operator=(const Value& other) {
    // Without this check, assigning a value to itself would reset it before the copy.
    if (this != &other) {
        reset();
        copyFrom(other);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        mType = other.mType;
        mNumber = other.mNumber;
        mString = std::move(other.mString);
        mVector = std::move(other.mVector);
        mMap = std::move(other.mMap);
        other.mType = Type::NONE;
    }
    return *this;
}

void Value::reset() {
    mType = Type::NONE;
    mNumber = {};
    mString.clear();
    mVector.reset();
    mMap.reset();
}

// Expects a new or reset value: it fills mVector and mMap when the other has them but does not
// clear old ones.
void Value::copyFrom(const Value& other) {
    mType = other.mType;
    mNumber = other.mNumber;
    mString = other.mString;
    if (other.mVector) mVector = std::make_unique<ValueVector>(*other.mVector);
    if (other.mMap) mMap = std::make_unique<ValueMap>(*other.mMap);
}

bool Value::asBool() const {
    switch (mType) {
        case Type::BOOLEAN:
            return mNumber.b;
        case Type::INTEGER:
            return mNumber.i != 0;
        case Type::FLOAT:
            return mNumber.f != 0.0f;
        case Type::DOUBLE:
            return mNumber.d != 0.0;
        case Type::STRING:
            // Only the exact texts "0" and "false" and the empty string are false; "0.0" and
            // "False" are true.
            return !(mString.empty() || mString == "0" || mString == "false");
        default:
            return false;
    }
}

int Value::asInt() const {
    switch (mType) {
        case Type::BOOLEAN:
            return mNumber.b ? 1 : 0;
        case Type::INTEGER:
            return mNumber.i;
        case Type::FLOAT:
            return saturatedInt(mNumber.f);
        case Type::DOUBLE:
            return saturatedInt(mNumber.d);
        case Type::STRING:
            // Reads leading decimal digits and then saturates: "12px" gives 12, "3.7" gives 3,
            // "abc" gives 0 and "9999999999" gives 2147483647.
            return saturatedInt(static_cast<double>(std::strtoll(mString.c_str(), nullptr, 10)));
        default:
            return 0;
    }
}

// Strings are parsed straight to float, which avoids rounding twice by way of double.
float Value::asFloat() const {
    switch (mType) {
        case Type::FLOAT:
            return mNumber.f;
        case Type::STRING:
            return std::strtof(mString.c_str(), nullptr);
        default:
            return static_cast<float>(asDouble());
    }
}

double Value::asDouble() const {
    switch (mType) {
        case Type::BOOLEAN:
            return mNumber.b ? 1.0 : 0.0;
        case Type::INTEGER:
            return mNumber.i;
        case Type::FLOAT:
            return mNumber.f;
        case Type::DOUBLE:
            return mNumber.d;
        case Type::STRING:
            return std::strtod(mString.c_str(), nullptr);
        default:
            return 0.0;
    }
}

std::string Value::asString() const {
    switch (mType) {
        case Type::BOOLEAN:
            return mNumber.b ? "true" : "false";
        case Type::INTEGER:
            return std::to_string(mNumber.i);
        case Type::FLOAT:
            return formatFloat(mNumber.f);
        case Type::DOUBLE:
            return formatNumber(mNumber.d);
        case Type::STRING:
            return mString;
        default:
            return "";
    }
}

const ValueVector& Value::asValueVector() const {
    return mVector ? *mVector : kEmptyVector;
}
const ValueMap& Value::asValueMap() const {
    return mMap ? *mMap : kEmptyMap;
}

// Any other kind is discarded, so calling this on a string loses its text. An existing vector is
// returned as it is, to be changed in place.
ValueVector& Value::asValueVector() {
    if (!mVector) {
        reset();
        mType = Type::VECTOR;
        mVector = std::make_unique<ValueVector>();
    }
    return *mVector;
}

// Works like the vector form, so a value holding a vector loses it here.
ValueMap& Value::asValueMap() {
    if (!mMap) {
        reset();
        mType = Type::MAP;
        mMap = std::make_unique<ValueMap>();
    }
    return *mMap;
}

// Nothing is converted: integer 1 and double 1.0 differ, though both read as 1. A value holding
// NaN is not equal to itself.
bool Value::operator==(const Value& other) const {
    if (mType != other.mType) return false;
    switch (mType) {
        case Type::NONE:
            return true;
        case Type::BOOLEAN:
            return mNumber.b == other.mNumber.b;
        case Type::INTEGER:
            return mNumber.i == other.mNumber.i;
        case Type::FLOAT:
            return mNumber.f == other.mNumber.f;
        case Type::DOUBLE:
            return mNumber.d == other.mNumber.d;
        case Type::STRING:
            return mString == other.mString;
        case Type::VECTOR:
            return *mVector == *other.mVector;
        case Type::MAP:
            return *mMap == *other.mMap;
    }
    return false;
}

// Recurses into containers. Strings are quoted but not escaped, and keys stay bare: a map of a to
// 1 and b to "x" gives {a: 1, b: "x"}.
std::string Value::getDescription() const {
    switch (mType) {
        case Type::NONE:
            return "null";
        case Type::STRING:
            return "\"" + mString + "\"";
        case Type::VECTOR: {
            std::string out = "[";
            for (size_t i = 0; i < mVector->size(); ++i) {
                if (i) out += ", ";
                out += (*mVector)[i].getDescription();
            }
            return out + "]";
        }
        case Type::MAP: {
            std::string out = "{";
            bool first = true;
            for (const auto& [key, value] : *mMap) {
                if (!first) out += ", ";
                first = false;
                out += key + ": " + value.getDescription();
            }
            return out + "}";
        }
        default:
            return asString();
    }
}

// Unlike the map's operator[], a lookup adds no entry. The result refers into the map, so it must
// not be kept after the entry or the map is gone.
const Value& valueAt(const ValueMap& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

}  // namespace engine
