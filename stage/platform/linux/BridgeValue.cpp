/*
 * Builds values tagged with their kind and keeps a dictionary's entries in a vector sorted by key.
 * Each factory sets the kind and the one field that goes with it; the other fields stay at their
 * defaults, which isTrue relies on because it tests the number fields without looking at the kind.
 */
#include "stage/platform/linux/BridgeValue.h"

#include <algorithm>

namespace stage {

BridgeValue BridgeValue::ofBool(bool b) {
    BridgeValue v;
    v.kind = Kind::Bool;
    v.boolean = b;
    return v;
}

BridgeValue BridgeValue::ofInt(int i) {
    BridgeValue v;
    v.kind = Kind::Int;
    v.integer = i;
    return v;
}

BridgeValue BridgeValue::ofFloat(float f) {
    BridgeValue v;
    v.kind = Kind::Float;
    v.number = f;
    return v;
}

BridgeValue BridgeValue::ofString(std::string s) {
    BridgeValue v;
    v.kind = Kind::String;
    v.text = std::move(s);
    return v;
}

void BridgeValue::set(const std::string& key, BridgeValue value) {
    // Finds the first entry whose key is not less than key: either the match to overwrite or the
    // place to insert. With "a" and "c" present, "b" goes in before "c".
    auto at = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const std::pair<std::string, BridgeValue>& e, const std::string& k) { return e.first < k; });
    if (at != entries.end() && at->first == key)
        at->second = std::move(value);
    else
        entries.emplace(at, key, std::move(value));
}

const BridgeValue* BridgeValue::get(const std::string& key) const {
    for (const auto& entry : entries)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

std::string BridgeValue::textOf(const std::string& key) const {
    const BridgeValue* v = get(key);
    return v && v->kind == Kind::String ? v->text : std::string();
}

}  // namespace stage
