#pragma once

#include "stage/foundation/Ref.h"

namespace stage {

// One accelerometer reading, as the platform reports it.
class Acceleration : public Ref {
public:
    Acceleration() = default;
    Acceleration(double ax, double ay, double az, double t) : x(ax), y(ay), z(az), timestamp(t) {}
    // Copies the reading only; the copy is a new object with its own reference count.
    Acceleration(const Acceleration& other)
        : Ref(), x(other.x), y(other.y), z(other.z), timestamp(other.timestamp) {}
    Acceleration& operator=(const Acceleration& other) {
        x = other.x;
        y = other.y;
        z = other.z;
        timestamp = other.timestamp;
        return *this;
    }

    double x = 0;
    double y = 0;
    double z = 0;
    double timestamp = 0;  // seconds
};

}  // namespace stage
