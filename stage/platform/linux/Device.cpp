/*
 * Works out the screen density from a base per device class times the screen scale, and passes
 * accelerometer settings on to the shared dispatcher.
 */
#include "stage/platform/Device.h"

#include "stage/platform/linux/Platform.h"
#include "stage/platform/linux/STAccelerometerDispatcher.h"

namespace stage {

int Device::getDPI() {
    static int dpi = -1;
    if (dpi == -1) {
        int base = 163;  // a phone, or a device that reports no idiom (a desktop)
        switch (platform::deviceIdiom()) {
            case platform::DeviceIdiom::Pad: base = 132; break;
            case platform::DeviceIdiom::Phone:
            case platform::DeviceIdiom::Unspecified: base = 163; break;
            default: base = 160; break;
        }
        // The fraction is cut off: a pad at scale 2 gives 132 * 2 = 264. The static keeps the
        // first answer, so a later change of scale is not seen.
        dpi = static_cast<int>(static_cast<float>(base) * platform::screenScale());
    }
    return dpi;
}

void Device::setAccelerometerEnabled(bool isEnabled) {
    STAccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerEnabled(isEnabled);
}

void Device::setAccelerometerInterval(float interval) {
    STAccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerInterval(interval);
}

}  // namespace stage
