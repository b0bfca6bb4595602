#pragma once

#include "stage/actions/CardinalSpline.h"

namespace stage {

// CardinalSplineTo with the tension fixed at 0.5.
class CatmullRomTo : public CardinalSplineTo {
public:
    // Null when points is null or holds fewer than 2 points, or the duration is NaN.
    static CatmullRomTo* create(float duration, PointArray* points);

    bool initWithDuration(float duration, PointArray* points);

    CatmullRomTo* clone() const override;
    CatmullRomTo* reverse() const override;

protected:
    CatmullRomTo() = default;
};

// CardinalSplineBy with the tension fixed at 0.5.
class CatmullRomBy : public CardinalSplineBy {
public:
    // Null when points is null or holds fewer than 2 points, or the duration is NaN.
    static CatmullRomBy* create(float duration, PointArray* points);

    bool initWithDuration(float duration, PointArray* points);

    CatmullRomBy* clone() const override;
    CatmullRomBy* reverse() const override;

protected:
    CatmullRomBy() = default;
};

}  // namespace stage
