/*
 * Implements a tagged union whose type tag decides which member of _field is valid and what must
 * be freed. The factories fill a default value and set its tag, copyInto duplicates another
 * value's contents, and reset frees them again. Copy construction, assignment and destruction are
 * all built on those two, so a new kind that owns memory must be handled in both.
 */
#include "stage/scripting/lua-bindings/manual/LuaValue.h"

namespace stage {

namespace {

// Shared empties let the getters return a reference even when the value is of another kind.
const std::string kEmptyText;
const LuaValueDict kEmptyDict;
const LuaValueArray kEmptyArray;

}  // namespace

// The default constructor already tags the value INT, so only the payload is set.
LuaValue LuaValue::intValue(int intValue) {
    LuaValue value;
    value._field.intValue = intValue;
    return value;
}

LuaValue LuaValue::floatValue(float floatValue) {
    LuaValue value;
    value._type = LuaValueType::FLOAT;
    value._field.floatValue = floatValue;
    return value;
}

LuaValue LuaValue::booleanValue(bool booleanValue) {
    LuaValue value;
    value._type = LuaValueType::BOOLEAN;
    value._field.booleanValue = booleanValue;
    return value;
}

LuaValue LuaValue::stringValue(const char* stringValue) {
    return LuaValue::stringValue(std::string(stringValue ? stringValue : ""));
}

LuaValue LuaValue::stringValue(const std::string& stringValue) {
    LuaValue value;
    // Allocation comes before the tag: if it throws, the value is still INT and its destructor
    // doesn't treat the field as a string pointer. The dictionary and array factories keep the
    // same order.
    value._field.stringValue = new std::string(stringValue);
    value._type = LuaValueType::STRING;
    return value;
}

LuaValue LuaValue::dictValue(const LuaValueDict& dictValue) {
    LuaValue value;
    value._field.dictValue = new LuaValueDict(dictValue);
    value._type = LuaValueType::DICT;
    return value;
}

LuaValue LuaValue::arrayValue(const LuaValueArray& arrayValue) {
    LuaValue value;
    value._field.arrayValue = new LuaValueArray(arrayValue);
    value._type = LuaValueType::ARRAY;
    return value;
}

LuaValue LuaValue::ccobjectValue(Ref* object, const char* objectTypename) {
    LuaValue value;
    // A type name string is allocated even for a null name, because copyInto dereferences it for
    // every OBJECT value.
    value._ccobjectType = new std::string(objectTypename ? objectTypename : "");
    value._field.ccobjectValue = object;
    value._type = LuaValueType::OBJECT;
    if (object) object->retain();
    return value;
}

// Delegating to the default constructor first gives copyInto an INT value that owns nothing.
LuaValue::LuaValue(const LuaValue& other) : LuaValue() { copyInto(other); }

LuaValue& LuaValue::operator=(const LuaValue& other) {
    if (this != &other) {
        // Copy first: other may live inside this value's own container.
        LuaValue copied(other);
        // The copy already holds its own retain, so assigning a value with the same object takes
        // its count from 1 to 2 and back to 1, never to 0.
        reset();
        _field = copied._field;
        _type = copied._type;
        _ccobjectType = copied._ccobjectType;
        // With tag and name cleared, the destructor of copied frees nothing that this value now
        // owns.
        copied._type = LuaValueType::INT;  // ownership moved here
        copied._ccobjectType = nullptr;
    }
    return *this;
}

LuaValue::~LuaValue() { reset(); }

void LuaValue::copy(const LuaValue& other) { *this = other; }

void LuaValue::copyInto(const LuaValue& other) {
    switch (other._type) {
        case LuaValueType::STRING:
            _field.stringValue = new std::string(*other._field.stringValue);
            break;
        case LuaValueType::DICT:
            _field.dictValue = new LuaValueDict(*other._field.dictValue);
            break;
        case LuaValueType::ARRAY:
            _field.arrayValue = new LuaValueArray(*other._field.arrayValue);
            break;
        case LuaValueType::OBJECT:
            _field.ccobjectValue = other._field.ccobjectValue;
            if (_field.ccobjectValue) _field.ccobjectValue->retain();
            _ccobjectType = new std::string(*other._ccobjectType);
            break;
        default:
            // INT, FLOAT and BOOLEAN own nothing, so copying the whole union is enough.
            _field = other._field;
            break;
    }
    _type = other._type;
}

// Deleting a dictionary or array destroys its elements, which runs reset on each nested value.
void LuaValue::reset() {
    switch (_type) {
        case LuaValueType::STRING:
            delete _field.stringValue;
            break;
        case LuaValueType::DICT:
            delete _field.dictValue;
            break;
        case LuaValueType::ARRAY:
            delete _field.arrayValue;
            break;
        case LuaValueType::OBJECT:
            if (_field.ccobjectValue) _field.ccobjectValue->release();
            break;
        default:
            break;
    }
    delete _ccobjectType;
    _ccobjectType = nullptr;
    // Back at INT, a second reset finds nothing to free.
    _type = LuaValueType::INT;
    _field.intValue = 0;
}

const std::string& LuaValue::getObjectTypename() const { return _ccobjectType ? *_ccobjectType : kEmptyText; }

// The reference points into this value's own string, so it is valid only until the value is
// reassigned or destroyed; the container getters work alike.
const std::string& LuaValue::stringValue() const {
    return _type == LuaValueType::STRING ? *_field.stringValue : kEmptyText;
}

const LuaValueDict& LuaValue::dictValue() const {
    return _type == LuaValueType::DICT ? *_field.dictValue : kEmptyDict;
}

const LuaValueArray& LuaValue::arrayValue() const {
    return _type == LuaValueType::ARRAY ? *_field.arrayValue : kEmptyArray;
}

}  // namespace stage
