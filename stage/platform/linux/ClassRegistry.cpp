/*
 * Keeps one process-wide table of callable methods, looked up by class name and then by selector.
 * Both ways of adding end in add, and find hands out pointers into the table itself.
 */
#include "stage/platform/linux/ClassRegistry.h"

namespace stage {

ClassRegistry& ClassRegistry::instance() {
    static ClassRegistry registry;
    return registry;
}

void ClassRegistry::add(const std::string& cls, const std::string& selector, ClassMethod method) {
    // The first method added creates the class entry, which is what makes hasClass true.
    classes_[cls][selector] = std::move(method);
}

void ClassRegistry::addText(const std::string& cls, const std::string& selector, BridgeArgKind arg,
                            std::function<std::string(const BridgeValue&)> body) {
    ClassMethod method;
    method.arg = arg;
    method.result = BridgeResultKind::Object;
    method.invoke = [body = std::move(body)](const BridgeValue& value) { return BridgeValue::ofString(body(value)); };
    add(cls, selector, std::move(method));
}

void ClassRegistry::remove(const std::string& cls) { classes_.erase(cls); }

bool ClassRegistry::hasClass(const std::string& cls) const { return classes_.count(cls) != 0; }

const ClassMethod* ClassRegistry::find(const std::string& cls, const std::string& selector) const {
    auto c = classes_.find(cls);
    if (c == classes_.end()) return nullptr;
    auto m = c->second.find(selector);
    // Points into a map node, so adding other methods leaves it valid; removing the class does
    // not.
    return m == c->second.end() ? nullptr : &m->second;
}

}  // namespace stage
