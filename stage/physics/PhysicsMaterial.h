#pragma once

namespace stage {

// The surface a physics shape is made of.
struct PhysicsMaterial {
    float density = 0.0f;      // mass per unit of area
    float restitution = 0.0f;  // bounciness: 0 none, 1 a perfect bounce
    float friction = 0.0f;

    PhysicsMaterial() = default;
    PhysicsMaterial(float aDensity, float aRestitution, float aFriction)
        : density(aDensity), restitution(aRestitution), friction(aFriction) {}
};

}  // namespace stage

namespace stage {

// What the shape factories use when no material is given.
inline const PhysicsMaterial PHYSICSSHAPE_MATERIAL_DEFAULT(0.0f, 0.5f, 0.5f);
// What the body factories use when no material is given.
inline const PhysicsMaterial PHYSICSBODY_MATERIAL_DEFAULT(0.1f, 0.5f, 0.5f);

}  // namespace stage
