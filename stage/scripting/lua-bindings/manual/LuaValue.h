#pragma once

#include "stage/foundation/Ref.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>

namespace stage {

class LuaValue;

using LuaValueDict = std::map<std::string, LuaValue>;
using LuaValueArray = std::list<LuaValue>;

enum class LuaValueType : int32_t {
    INT = 0,
    FLOAT = 1,
    BOOLEAN = 2,
    STRING = 3,
    DICT = 4,
    ARRAY = 5,
    OBJECT = 6,
};

// A tagged value native code hands to scripts when the data's shape is known only at
// run time: a number, a flag, a text, a dictionary or array of further values, or an
// engine object. LuaStack::pushLuaValue pushes it as the matching Lua value.
//
// A text, dictionary or array belongs to the value and every copy copies it deeply; an
// object is retained by each value holding it and released when that value dies.
class LuaValue {
public:
    static LuaValue intValue(int intValue);
    static LuaValue floatValue(float floatValue);
    static LuaValue booleanValue(bool booleanValue);
    // A null text gives the empty text.
    static LuaValue stringValue(const char* stringValue);
    static LuaValue stringValue(const std::string& stringValue);
    static LuaValue dictValue(const LuaValueDict& dictValue);
    static LuaValue arrayValue(const LuaValueArray& arrayValue);
    // The object (retained) and the script type name it is pushed under ("st.Node").
    static LuaValue ccobjectValue(Ref* object, const char* objectTypename);

    // The integer 0.
    LuaValue() { _field.intValue = 0; }
    LuaValue(const LuaValue& other);
    LuaValue& operator=(const LuaValue& other);
    ~LuaValue();

    LuaValueType getType() const { return _type; }
    // The object's script type name; empty for other kinds.
    const std::string& getObjectTypename() const;

    // Each reads the value of its own kind; on another kind it gives 0, false, an empty
    // text or container, or null.
    int intValue() const { return _type == LuaValueType::INT ? _field.intValue : 0; }
    float floatValue() const { return _type == LuaValueType::FLOAT ? _field.floatValue : 0.0f; }
    bool booleanValue() const { return _type == LuaValueType::BOOLEAN && _field.booleanValue; }
    const std::string& stringValue() const;
    const LuaValueDict& dictValue() const;
    const LuaValueArray& arrayValue() const;
    Ref* ccobjectValue() const { return _type == LuaValueType::OBJECT ? _field.ccobjectValue : nullptr; }

    // Takes the other's kind and value, copying texts and containers deeply and
    // retaining an object.
    void copy(const LuaValue& other);

private:
    union Field {
        int intValue;
        float floatValue;
        bool booleanValue;
        std::string* stringValue;
        LuaValueDict* dictValue;
        LuaValueArray* arrayValue;
        Ref* ccobjectValue;
    };

    // Copies other into this value, which holds nothing yet.
    void copyInto(const LuaValue& other);
    // Releases what the value owns or retains and makes it the integer 0.
    void reset();

    Field _field;
    LuaValueType _type = LuaValueType::INT;
    std::string* _ccobjectType = nullptr;  // owned; set for objects only
};

}  // namespace stage
