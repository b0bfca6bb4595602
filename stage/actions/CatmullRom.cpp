/*
 * Supplies the spline actions with a fixed tension and leaves the motion to the cardinal base
 * classes. Creation, cloning and reversal all pass through initWithDuration here, so the tension
 * can't differ between copies.
 */
#include "stage/actions/CatmullRom.h"

#include "stage/actions/ActionSupport.h"

#include <new>

namespace stage {
namespace {

constexpr float kCatmullRomTension = 0.5f;

}  // namespace

CatmullRomTo* CatmullRomTo::create(float duration, PointArray* points) {
    auto* action = new (std::nothrow) CatmullRomTo();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, points));
}

bool CatmullRomTo::initWithDuration(float duration, PointArray* points) {
    return CardinalSplineTo::initWithDuration(duration, points, kCatmullRomTension);
}

// Init retains the array it is given, so the clone gets its own copy and later edits to one
// action's points don't reach the other.
CatmullRomTo* CatmullRomTo::clone() const { return _points ? create(_duration, _points->clone()) : nullptr; }

CatmullRomTo* CatmullRomTo::reverse() const { return _points ? create(_duration, _points->reverse()) : nullptr; }

CatmullRomBy* CatmullRomBy::create(float duration, PointArray* points) {
    auto* action = new (std::nothrow) CatmullRomBy();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, points));
}

bool CatmullRomBy::initWithDuration(float duration, PointArray* points) {
    return CardinalSplineTo::initWithDuration(duration, points, kCatmullRomTension);
}

CatmullRomBy* CatmullRomBy::clone() const { return _points ? create(_duration, _points->clone()) : nullptr; }

// Needs no null check: without points the helper returns null, and create then returns null too.
CatmullRomBy* CatmullRomBy::reverse() const { return create(_duration, pointsOfTheWayBack(_points)); }

}  // namespace stage
