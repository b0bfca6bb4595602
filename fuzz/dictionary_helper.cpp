// Typed JSON access: any bytes parsed as a JSON document; every accessor is asked about
// every value of the document, with the member names found in it and a few more, and
// element indexes inside and outside each array. None may assert or read outside.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "stage/editor/data/DictionaryHelper.h"

namespace {

// Puts the same key list to this value whatever its type, so scalars and arrays are asked for
// members too, then recurses into its children.
void askAll(editor::DictionaryHelper* helper, const rapidjson::Value& value, const std::vector<std::string>& keys,
            int depth) {
    // Volatile, so the compiler must keep the results and the byte reads that feed them.
    volatile double sink = 0;
    for (const std::string& key : keys) {
        const char* k = key.c_str();
        sink = sink + helper->getIntValue_json(value, k, 1) + helper->getFloatValue_json(value, k, 1);
        sink = sink + helper->getBooleanValue_json(value, k, true) + helper->getArrayCount_json(value, k, -1);
        const char* text = helper->getStringValue_json(value, k, "");
        // Reading the first byte touches the memory behind the returned pointer; a null pointer
        // adds 0.
        sink = sink + (text ? text[0] : 0);
        const int count = helper->getArrayCount_json(value, k, 0);
        // With a count of 3 the indexes are -1, 0, 2, 3 and 1 << 30; with 0, both 0 and count - 1
        // fall outside.
        for (int index : {-1, 0, count - 1, count, 1 << 30}) {
            sink = sink + helper->getFloatValueFromArray_json(value, k, index, 0);
            const char* element = helper->getStringValueFromArray_json(value, k, index, "");
            sink = sink + (element ? element[0] : 0);
            sink = sink + helper->getSubDictionary_json(value, k, index).IsNull() +
                   helper->getDictionaryFromArray_json(value, k, index).IsNull();
        }
        sink = sink + helper->checkObjectExist_json(value, k) + helper->getSubDictionary_json(value, k).IsNull();
    }
    sink = sink + helper->checkObjectExist_json(value) + helper->checkObjectExist_json(value, -1) +
           helper->checkObjectExist_json(value, 0) + helper->getSubDictionary_json(value, 0).IsNull();
    // Bounds the call stack: a value at depth 65 is still asked, but its children are not visited.
    if (depth > 64) return;
    if (value.IsObject())
        for (const auto& member : value.GetObject()) askAll(helper, member.value, keys, depth + 1);
    if (value.IsArray())
        for (const auto& element : value.GetArray()) askAll(helper, element, keys, depth + 1);
}

void collectKeys(const rapidjson::Value& value, std::vector<std::string>& keys, int depth) {
    // Checked only on entry, so one flat object of 100 members still adds all 100 names; the
    // caller's starting keys count towards the 16.
    if (keys.size() > 16 || depth > 64) return;
    if (value.IsObject()) {
        for (const auto& member : value.GetObject()) {
            keys.emplace_back(member.name.GetString(), member.name.GetStringLength());
            collectKeys(member.value, keys, depth + 1);
        }
    }
    if (value.IsArray())
        for (const auto& element : value.GetArray()) collectKeys(element, keys, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rapidjson::Document document;
    // The iterative parser keeps its state off the call stack, so deeply nested input cannot
    // overflow it; the explicit size is needed because the input has no terminator.
    document.Parse<rapidjson::kParseIterativeFlag>(reinterpret_cast<const char*>(data), size);
    if (document.HasParseError()) return 0;
    std::vector<std::string> keys{"", "name", "missing"};
    // Collected before any asking, so a name found in one object is also tried on the others.
    collectKeys(document, keys, 0);
    askAll(editor::DictionaryHelper::getInstance(), document, keys, 0);
    return 0;
}
