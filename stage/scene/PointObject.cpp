/*
 * Builds the autoreleased record that ties a ratio and an offset to one child, which starts as
 * null and is supplied afterwards through setChild.
 */
#include "stage/scene/PointObject.h"

#include <new>

namespace stage {

PointObject* PointObject::create(const Vec2& ratio, const Vec2& offset) {
    auto* object = new (std::nothrow) PointObject();
    if (object == nullptr) return nullptr;
    object->initWithPoint(ratio, offset);
    object->autorelease();
    return object;
}

bool PointObject::initWithPoint(const Vec2& ratio, const Vec2& offset) {
    _ratio = ratio;
    _offset = offset;
    _child = nullptr;
    return true;
}

}  // namespace stage
