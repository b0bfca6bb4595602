#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace stage {

class Value;

using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int, Value>;

// Shared empty containers, usable as defaults.
extern const ValueVector ValueVectorNull;
extern const ValueMap ValueMapNull;
extern const ValueMapIntKey ValueMapIntKeyNull;

// The engine's variant: a scalar, a string or a container of further values.
// Copying deep-copies; moving hands over the owned object and leaves the source NONE.
class Value {
public:
    enum class Type {
        NONE = 0,
        BYTE,
        INTEGER,
        FLOAT,
        DOUBLE,
        BOOLEAN,
        STRING,
        VECTOR,
        MAP,
        INT_KEY_MAP,
    };

    // Shared NONE value.
    static const Value Null;

    constexpr Value() noexcept : _field{}, _type(Type::NONE) {}
    explicit Value(unsigned char v);
    explicit Value(int v);
    explicit Value(float v);
    explicit Value(double v);
    explicit Value(bool v);
    // A null pointer gives an empty string.
    explicit Value(const char* v);
    explicit Value(const std::string& v);
    explicit Value(const ValueVector& v);
    explicit Value(ValueVector&& v);
    explicit Value(const ValueMap& v);
    explicit Value(ValueMap&& v);
    explicit Value(const ValueMapIntKey& v);
    explicit Value(ValueMapIntKey&& v);
    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    Value& operator=(unsigned char v);
    Value& operator=(int v);
    Value& operator=(float v);
    Value& operator=(double v);
    Value& operator=(bool v);
    Value& operator=(const char* v);
    Value& operator=(const std::string& v);
    Value& operator=(const ValueVector& v);
    Value& operator=(ValueVector&& v);
    Value& operator=(const ValueMap& v);
    Value& operator=(ValueMap&& v);
    Value& operator=(const ValueMapIntKey& v);
    Value& operator=(ValueMapIntKey&& v);

    // Conversions never fail: kinds without a meaningful conversion give 0, false or "".
    unsigned char asByte() const;
    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    // A string is false only when it is exactly "0" or "false".
    bool asBool() const;
    std::string asString() const;

    // The held container. Meant for values of that type only; on another type the
    // const forms give the shared empty container and the others a scratch one.
    ValueVector& asValueVector();
    const ValueVector& asValueVector() const;
    ValueMap& asValueMap();
    const ValueMap& asValueMap() const;
    ValueMapIntKey& asIntKeyMap();
    const ValueMapIntKey& asIntKeyMap() const;

    Type getType() const { return _type; }
    bool isNull() const { return _type == Type::NONE; }

    // A readable, tab-indented dump of the value (starts with a newline).
    std::string getDescription() const;

    // Releases any owned object and makes the value NONE.
    void clear();
    // Makes the value hold the given type; an owned object of that type stays as it is,
    // otherwise the old payload is released and containers/strings start empty.
    void reset(Type type);

private:
    union Field {
        unsigned long long raw;  // zeroes the whole slot
        unsigned char byteVal;
        int intVal;
        float floatVal;
        double doubleVal;
        bool boolVal;
        std::string* strVal;
        ValueVector* vectorVal;
        ValueMap* mapVal;
        ValueMapIntKey* intKeyMapVal;
    };
    static_assert(sizeof(Field) == 8, "the payload is one 8-byte slot");

    Field _field;
    Type _type;
};

}  // namespace stage
