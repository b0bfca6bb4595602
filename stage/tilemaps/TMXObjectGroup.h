#pragma once

#include "stage/foundation/Ref.h"
#include "stage/foundation/Value.h"
#include "stage/foundation/math/Vec2.h"

#include <string>

namespace stage {

// The objects of one "objectgroup": a ValueMap per object, in file order.
class TMXObjectGroup : public Ref {
public:
    TMXObjectGroup() = default;
    ~TMXObjectGroup() override = default;

    // A copy of the group property, or an empty value.
    Value getProperty(const std::string& propertyName) const;
    // A copy of the first object whose "name" equals objectName, or an empty map.
    ValueMap getObject(const std::string& objectName) const;

    const std::string& getGroupName() const { return _groupName; }
    void setGroupName(const std::string& name) { _groupName = name; }
    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setPositionOffset(const Vec2& offset) { _positionOffset = offset; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    ValueVector& getObjects() { return _objects; }
    void setObjects(const ValueVector& objects) { _objects = objects; }

protected:
    std::string _groupName;
    Vec2 _positionOffset;
    ValueMap _properties;
    ValueVector _objects;
};

}  // namespace stage
