#pragma once

#include "stage/foundation/Clonable.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/math/Vec2.h"

#include <sys/types.h>
#include <vector>

namespace stage {

// An ordered list of control points for the spline actions and the spline drawing
// functions. Reads clamp their index; writes with an index outside the list do nothing.
class PointArray : public Ref, public Clonable {
public:
    // An empty array; capacity is only a hint and is not used.
    static PointArray* create(ssize_t capacity);

    ~PointArray() override = default;

    void addControlPoint(Vec2 controlPoint);
    // Before position index, clamped into 0 … count.
    void insertControlPoint(Vec2& controlPoint, ssize_t index);
    // Index within 0 … count - 1; others are ignored.
    void replaceControlPoint(Vec2& controlPoint, ssize_t index);
    // Index within 0 … count - 1; others are ignored.
    void removeControlPointAtIndex(ssize_t index);
    // A copy of the point at index clamped into 0 … count - 1; (0, 0) when empty.
    Vec2 getControlPointAtIndex(ssize_t index) const;
    ssize_t count() const { return static_cast<ssize_t>(_controlPoints.size()); }

    // A new array with the points in reverse order.
    PointArray* reverse() const;
    // A new array with the same points.
    PointArray* clone() const override;

    // Adopts the sequence and its points (both freed here); the current points go.
    void setControlPoints(std::vector<Vec2*>* controlPoints);

private:
    PointArray() = default;

    std::vector<Vec2> _controlPoints;
};

}  // namespace stage
