/*
 * Turns lookups in parsed RapidJSON documents into plain values. Two helpers do the searching: one
 * finds a member, the other an array element, and a failed step in either gives one shared null
 * value. That value is neither an object nor an array, so later steps of a chain fail the same way
 * until a final conversion picks the caller's default. The public methods combine these helpers,
 * and the lock guards just the instance pointer, not the documents being read.
 */
#include "stage/editor/data/DictionaryHelper.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace editor {

namespace {

std::mutex g_dictionaryHelperLock;
DictionaryHelper* g_dictionaryHelper = nullptr;

// Built on the first call and const from then on, so references to it stay valid after any
// document is gone and threads can share it.
const rapidjson::Value& nullJsonValue() {
    static const rapidjson::Value value;
    return value;
}

// The member `key` of an object `root`, or the null value.
const rapidjson::Value& jsonMember(const rapidjson::Value& root, const char* key) {
    // RapidJSON asserts when FindMember is called on a value that is not an object, so the type
    // test has to come first.
    if (key == nullptr || !root.IsObject()) return nullJsonValue();
    const auto it = root.FindMember(key);
    return it != root.MemberEnd() ? it->value : nullJsonValue();
}

// Element `index` of an array `array`, or the null value.
const rapidjson::Value& jsonElement(const rapidjson::Value& array, int index) {
    // The sign is tested before the cast, because SizeType is unsigned and would turn -1 into a
    // huge index.
    if (!array.IsArray() || index < 0 || rapidjson::SizeType(index) >= array.Size()) return nullJsonValue();
    return array[rapidjson::SizeType(index)];
}

float jsonFloat(const rapidjson::Value& value, float def) {
    if (!value.IsNumber()) return def;
    const double d = value.GetDouble();
    // Narrowing a double beyond float's range is undefined, so 1e39 gives the default. A NaN fails
    // the comparison and does too.
    return std::fabs(d) <= double(FLT_MAX) ? static_cast<float>(d) : def;
}

const char* jsonString(const rapidjson::Value& value, const char* def) { return value.IsString() ? value.GetString() : def; }

}  // namespace

DictionaryHelper* DictionaryHelper::getInstance() {
    std::lock_guard<std::mutex> hold(g_dictionaryHelperLock);
    if (g_dictionaryHelper == nullptr) g_dictionaryHelper = new DictionaryHelper();
    return g_dictionaryHelper;
}

// Pointers handed out earlier dangle after this. A later getInstance makes a new object, and a
// call with no instance does nothing.
void DictionaryHelper::destroyInstance() {
    std::lock_guard<std::mutex> hold(g_dictionaryHelperLock);
    delete g_dictionaryHelper;
    g_dictionaryHelper = nullptr;
}

const rapidjson::Value& DictionaryHelper::getSubDictionary_json(const rapidjson::Value& root, const char* key) {
    return jsonMember(root, key);
}

const rapidjson::Value& DictionaryHelper::getSubDictionary_json(const rapidjson::Value& root, const char* key,
                                                                int index) {
    return jsonElement(jsonMember(root, key), index);
}

const rapidjson::Value& DictionaryHelper::getSubDictionary_json(const rapidjson::Value& root, int index) {
    return jsonElement(root, index);
}

const rapidjson::Value& DictionaryHelper::getDictionaryFromArray_json(const rapidjson::Value& root, const char* key,
                                                                      int index) {
    return jsonElement(jsonMember(root, key), index);
}

int DictionaryHelper::getIntValue_json(const rapidjson::Value& root, const char* key, int def) {
    const rapidjson::Value& value = jsonMember(root, key);
    if (value.IsInt()) return value.GetInt();
    if (!value.IsDouble()) return def;  // not a number, or an integer outside 32 bits
    // Truncating before the range test lets 2147483647.9 pass as 2147483647, while 3e9 gives the
    // default; -2.7 becomes -2.
    const double whole = std::trunc(value.GetDouble());
    return whole >= double(INT32_MIN) && whole <= double(INT32_MAX) ? static_cast<int>(whole) : def;
}

float DictionaryHelper::getFloatValue_json(const rapidjson::Value& root, const char* key, float def) {
    return jsonFloat(jsonMember(root, key), def);
}

bool DictionaryHelper::getBooleanValue_json(const rapidjson::Value& root, const char* key, bool def) {
    const rapidjson::Value& value = jsonMember(root, key);
    // The default covers a missing or null member alone: a member holding the number 1 gives false
    // even when the default is true.
    return value.IsNull() ? def : value.IsTrue();
}

const char* DictionaryHelper::getStringValue_json(const rapidjson::Value& root, const char* key, const char* def) {
    return jsonString(jsonMember(root, key), def);
}

int DictionaryHelper::getArrayCount_json(const rapidjson::Value& root, const char* key, int def) {
    const rapidjson::Value& value = jsonMember(root, key);
    // An empty array counts as 0, not as the default.
    return value.IsArray() ? static_cast<int>(value.Size()) : def;
}

float DictionaryHelper::getFloatValueFromArray_json(const rapidjson::Value& root, const char* key, int index,
                                                     float def) {
    return jsonFloat(jsonElement(jsonMember(root, key), index), def);
}

const char* DictionaryHelper::getStringValueFromArray_json(const rapidjson::Value& root, const char* key, int index,
                                                           const char* def) {
    return jsonString(jsonElement(jsonMember(root, key), index), def);
}

bool DictionaryHelper::checkObjectExist_json(const rapidjson::Value& root) { return !root.IsNull(); }

bool DictionaryHelper::checkObjectExist_json(const rapidjson::Value& root, const char* key) {
    // Searches directly instead of through jsonMember, whose null result cannot tell a missing
    // member from one that holds null.
    return key != nullptr && root.IsObject() && root.FindMember(key) != root.MemberEnd();
}

bool DictionaryHelper::checkObjectExist_json(const rapidjson::Value& root, int index) {
    return root.IsArray() && index >= 0 && rapidjson::SizeType(index) < root.Size();
}

}  // namespace editor
