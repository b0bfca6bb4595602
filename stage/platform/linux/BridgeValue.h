#pragma once
// A value passed to or returned from a registered native class method (see
// ClassRegistry): nil, a boolean, an int, a float, a string or a dictionary of named
// values (the string maps of the game's bridge are dictionaries of strings).
#include <string>
#include <utility>
#include <vector>

namespace stage {

struct BridgeValue {
    enum class Kind { Nil, Bool, Int, Float, String, Dictionary };

    Kind kind = Kind::Nil;
    bool boolean = false;
    int integer = 0;
    float number = 0.0f;
    std::string text;
    std::vector<std::pair<std::string, BridgeValue>> entries;  // Dictionary, in key order

    static BridgeValue nil() { return BridgeValue(); }
    static BridgeValue ofBool(bool b);
    static BridgeValue ofInt(int i);
    static BridgeValue ofFloat(float f);
    static BridgeValue ofString(std::string s);
    static BridgeValue dictionary() {
        BridgeValue v;
        v.kind = Kind::Dictionary;
        return v;
    }

    // Sets (or replaces) a dictionary entry, keeping entries in key order.
    void set(const std::string& key, BridgeValue value);
    // The entry's value, or null when absent (or this is not a dictionary).
    const BridgeValue* get(const std::string& key) const;
    // A number or boolean argument as the platform's BOOL: false for 0 (and for nil).
    bool isTrue() const { return boolean || integer != 0 || number != 0.0f; }
    // A dictionary entry's text, or "" when absent or not a string.
    std::string textOf(const std::string& key) const;
};

}  // namespace stage
