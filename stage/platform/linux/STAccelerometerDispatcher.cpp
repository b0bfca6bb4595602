// Accelerometer: see STAccelerometerDispatcher.h for what this stand-in covers.
#include "stage/platform/linux/STAccelerometerDispatcher.h"

#include "stage/foundation/EventAcceleration.h"
#include "stage/platform/PlatformDirectorLink.h"
#include "stage/platform/linux/Platform.h"

namespace stage {

namespace {
STAccelerometerDispatcher* s_sharedAccelerometerDispatcher = nullptr;
}

STAccelerometerDispatcher* STAccelerometerDispatcher::sharedAccelerometerDispather() {
    if (!s_sharedAccelerometerDispatcher) s_sharedAccelerometerDispatcher = new STAccelerometerDispatcher;
    return s_sharedAccelerometerDispatcher;
}

// Pointers handed out earlier dangle after this; the next call for the shared dispatcher creates a
// new one.
void STAccelerometerDispatcher::destroy() {
    delete s_sharedAccelerometerDispatcher;
    s_sharedAccelerometerDispatcher = nullptr;
}

// One Acceleration, owned here and overwritten by each reading, serves the dispatcher for its
// whole life.
STAccelerometerDispatcher::STAccelerometerDispatcher() : _acceleration(new Acceleration(0, 0, 0, 0)) {}

STAccelerometerDispatcher::~STAccelerometerDispatcher() {
    delete _acceleration;
}

void STAccelerometerDispatcher::setAccelerometerEnabled(bool enabled) {
    _enabled = enabled;
}

// Readings that arrive while disabled are dropped, not queued.
void STAccelerometerDispatcher::injectReading(double x, double y, double z, double timestamp) {
    if (_enabled) accelerometer(x, y, z, timestamp);
}

// Turns the device's x and y axes to match the interface orientation, then dispatches the result
// as an event. The orientation is asked for at each reading, so a change applies from the next
// one; z and the timestamp pass through unchanged.
void STAccelerometerDispatcher::accelerometer(double x, double y, double z, double timestamp) {
    _acceleration->x = x;
    _acceleration->y = y;
    _acceleration->z = z;
    _acceleration->timestamp = timestamp;

    // Copies of the raw axes, since the cases below overwrite x before they compute y.
    const double x0 = _acceleration->x;
    const double y0 = _acceleration->y;
    using platform::InterfaceOrientation;
    switch (platform::interfaceOrientation()) {
        // A raw reading of x 0.2, y -0.9 becomes x 0.9, y 0.2 here, and x -0.9, y -0.2 in the
        // opposite landscape.
        case InterfaceOrientation::LandscapeRight:
            _acceleration->x = -y0;
            _acceleration->y = x0;
            break;
        case InterfaceOrientation::LandscapeLeft:
            _acceleration->x = y0;
            _acceleration->y = -x0;
            break;
        case InterfaceOrientation::PortraitUpsideDown:
            _acceleration->x = -y0;
            _acceleration->y = -x0;
            break;
        default:  // portrait and unknown keep the axes
            break;
    }

    // The event lives on the stack, so its address must not be kept once this function has
    // returned.
    EventAcceleration event(*_acceleration);
    getPlatformDirectorLink().dispatchEvent(&event);
}

}  // namespace stage
