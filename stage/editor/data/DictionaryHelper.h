#pragma once

#include <rapidjson/document.h>

namespace editor {

// Typed reads of editor JSON documents with caller-given defaults. A missing member, a
// member holding null and a `root` that is null (or not an object) all give the default;
// so does a member of another type than asked (a text, boolean or array asked as a
// number, a number or array asked as a text, a non-array asked for a count or an
// element) and an element index outside its array. The sub-dictionary reads give the
// null value in those cases, so chained reads through missing parts give defaults.
// Stateless: any thread may read; the instance is made once, safely, on first request.
class DictionaryHelper {
public:
    static DictionaryHelper* getInstance();
    static void destroyInstance();

    // The member `key` of `root`.
    const rapidjson::Value& getSubDictionary_json(const rapidjson::Value& root, const char* key);
    // Element `index` of the array member `key`.
    const rapidjson::Value& getSubDictionary_json(const rapidjson::Value& root, const char* key, int index);
    // Element `index` of the array `root`.
    const rapidjson::Value& getSubDictionary_json(const rapidjson::Value& root, int index);
    const rapidjson::Value& getDictionaryFromArray_json(const rapidjson::Value& root, const char* key, int index);

    // A number with a fraction is truncated toward zero; one outside 32 bits gives `def`.
    int getIntValue_json(const rapidjson::Value& root, const char* key, int def = 0);
    // A number outside the range of float gives `def`.
    float getFloatValue_json(const rapidjson::Value& root, const char* key, float def = 0.0f);
    // True only for the literal true; any other non-null member is false.
    bool getBooleanValue_json(const rapidjson::Value& root, const char* key, bool def = false);
    // A pointer into the document, valid while it lives.
    const char* getStringValue_json(const rapidjson::Value& root, const char* key, const char* def = nullptr);
    int getArrayCount_json(const rapidjson::Value& root, const char* key, int def = 0);
    float getFloatValueFromArray_json(const rapidjson::Value& root, const char* key, int index, float def = 0.0f);
    const char* getStringValueFromArray_json(const rapidjson::Value& root, const char* key, int index,
                                             const char* def = nullptr);

    // `root` is not null.
    bool checkObjectExist_json(const rapidjson::Value& root);
    // `root` has a member `key`; one holding null counts.
    bool checkObjectExist_json(const rapidjson::Value& root, const char* key);
    // `root` is an array and `index` lies inside it.
    bool checkObjectExist_json(const rapidjson::Value& root, int index);

private:
    DictionaryHelper() = default;
};

}  // namespace editor
