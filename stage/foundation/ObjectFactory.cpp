/*
 * Maps class names to creator functions. Building a TInfo from a name and a creator stores a copy
 * of it in the one factory; createObject() later finds the record by name and calls its creator.
 */
#include "stage/foundation/ObjectFactory.h"

namespace stage {

// Constant-initialised, so classes registering during static initialisation of other
// files always find it in a defined state.
ObjectFactory* ObjectFactory::_sharedFactory = nullptr;

ObjectFactory::TInfo::TInfo(const std::string& type, Instance ins) : className(type), creator(ins) {
    ObjectFactory::getInstance()->registerType(*this);
}

// Does not register: registerType() copies the record into the map, so registering here would call
// back into it.
ObjectFactory::TInfo::TInfo(const TInfo& t) : className(t.className), creator(t.creator) {}

ObjectFactory::TInfo& ObjectFactory::TInfo::operator=(const TInfo& t) {
    className = t.className;
    creator = t.creator;
    return *this;
}

ObjectFactory::TInfo::~TInfo() {
    className.clear();
    creator = nullptr;
}

ObjectFactory* ObjectFactory::getInstance() {
    // Made on first use, so a registration works however early in static initialisation it runs.
    if (!_sharedFactory) _sharedFactory = new ObjectFactory();
    return _sharedFactory;
}

ObjectFactory::~ObjectFactory() = default;

void ObjectFactory::registerType(const TInfo& t) { _typeMap.emplace(t.className, t); }

Ref* ObjectFactory::createObject(const std::string& name) {
    auto found = _typeMap.find(name);
    if (found == _typeMap.end() || !found->second.creator) return nullptr;
    return found->second.creator();
}

}  // namespace stage
