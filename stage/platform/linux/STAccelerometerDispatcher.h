#pragma once

// Stand-in for the phone's accelerometer delegate and its motion manager.
// Replaces: the motion manager that delivers accelerometer readings at an interval on the
//   queue current when updates were enabled.
// Supports: readings injected by the host or by tests (a desktop has no sensor), delivered
//   at once on the calling thread while updates are enabled; the axes corrected for the
//   interface orientation and dispatched as an EventAcceleration through the director's
//   event dispatcher. The update interval is stored.
// Does not support: a real sensor, timed delivery at the interval, other queues.

#include "stage/foundation/Acceleration.h"

namespace stage {

class STAccelerometerDispatcher {
public:
    // The shared dispatcher, created on first use (the name is the one callers use).
    static STAccelerometerDispatcher* sharedAccelerometerDispather();
    // Forgets and deletes the shared dispatcher.
    static void destroy();

    void setAccelerometerEnabled(bool enabled);
    bool isAccelerometerEnabled() const { return _enabled; }
    // Seconds between readings.
    void setAccelerometerInterval(float interval) { _interval = interval; }
    float accelerometerInterval() const { return _interval; }

    // One reading from the sensor: x, y, z in units of gravity, timestamp in seconds.
    void accelerometer(double x, double y, double z, double timestamp);
    // Injects a reading as the sensor would; ignored while updates are off.
    void injectReading(double x, double y, double z, double timestamp);

    // The last reading, axes corrected.
    const Acceleration& lastAcceleration() const { return *_acceleration; }

private:
    STAccelerometerDispatcher();
    ~STAccelerometerDispatcher();

    Acceleration* _acceleration;
    bool _enabled = false;
    float _interval = 0;
};

}  // namespace stage
