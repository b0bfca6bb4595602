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
