#pragma once
// Stand-in for the phone's object runtime as far as scripts reach it: native classes
// registered by name, each with class methods found by selector ("name" for a method
// without argument, "name:" for one with). Supports one argument per method and the
// result kinds scripts can convert; no instances, no inheritance, no message forwarding.
#include "stage/platform/linux/BridgeValue.h"

#include <functional>
#include <map>
#include <string>

namespace stage {

// What a class method takes.
enum class BridgeArgKind { None, Number, String, StringMap, Dictionary };

// What a class method returns, as its return type encoding would say: nothing, an
// object (a BridgeValue), a char (boolean), an int, a float, or another encoding that
// scripts cannot convert (kept in ClassMethod::encoding for the log).
enum class BridgeResultKind { Void, Object, Char, Int, Float, Other };

struct ClassMethod {
    BridgeArgKind arg = BridgeArgKind::None;
    BridgeResultKind result = BridgeResultKind::Object;
    std::string encoding;  // for BridgeResultKind::Other, e.g. "B"
    // Called with the argument (Nil for None). May throw: callers report std::exception
    // as a native exception.
    std::function<BridgeValue(const BridgeValue&)> invoke;
};

class ClassRegistry {
public:
    static ClassRegistry& instance();

    // Adds (or replaces) the class method `selector` of class `cls`.
    void add(const std::string& cls, const std::string& selector, ClassMethod method);
    // Adds a method that returns a string object.
    void addText(const std::string& cls, const std::string& selector, BridgeArgKind arg,
                 std::function<std::string(const BridgeValue&)> body);
    // Forgets a whole class (tests).
    void remove(const std::string& cls);

    bool hasClass(const std::string& cls) const;
    // The method of that class and selector, or null.
    const ClassMethod* find(const std::string& cls, const std::string& selector) const;

private:
    std::map<std::string, std::map<std::string, ClassMethod>> classes_;
};

}  // namespace stage
