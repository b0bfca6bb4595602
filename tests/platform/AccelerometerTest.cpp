/*
 * Injects accelerometer readings into the dispatcher and checks what a listener on the director's
 * event dispatcher receives. The fixture registers a listener that appends to readings, and
 * inject() stands in for the sensor. Delivery has to be synchronous, because the tests look at
 * readings straight after injecting. Orientation and the dispatcher are process-wide state, so
 * TearDown() resets both.
 */
#include <gtest/gtest.h>

#include <vector>

#include "stage/foundation/EventListenerAcceleration.h"
#include "stage/platform/Device.h"
#include "stage/platform/linux/Platform.h"
#include "stage/platform/linux/STAccelerometerDispatcher.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"

namespace stage {
namespace {

class AccelerometerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance()->getEventDispatcher()->setEnabled(true);
        // The reading arrives by pointer and is copied, so it can be checked after the callback
        // returns. The lambda captures the fixture, so the listener must be removed before the
        // fixture is destroyed.
        listener = EventListenerAcceleration::create([this](Acceleration* a, Event*) { readings.push_back(*a); });
        // Balanced by the release in TearDown(), which keeps the pointer valid until the listener
        // has been removed.
        listener->retain();
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }
    void TearDown() override {
        Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        listener->release();
        STAccelerometerDispatcher::destroy();
        platform::setInterfaceOrientation(platform::InterfaceOrientation::LandscapeRight);
    }
    void inject(double x, double y, double z, double t = 0) {
        STAccelerometerDispatcher::sharedAccelerometerDispather()->injectReading(x, y, z, t);
    }

    EventListenerAcceleration* listener = nullptr;
    std::vector<Acceleration> readings;
};

TEST_F(AccelerometerTest, ReadingsArriveRotatedForTheInterfaceOrientation) {
    using O = platform::InterfaceOrientation;
    struct Case {
        O orientation;
        // Expected values for the injected pair (0.1, 0.2): LandscapeRight gives (-y, x),
        // LandscapeLeft gives (y, -x), and Portrait and Unknown leave the pair unchanged.
        double x, y;
    } cases[] = {
        {O::LandscapeRight, -0.2, 0.1}, {O::LandscapeLeft, 0.2, -0.1}, {O::Portrait, 0.1, 0.2},
        {O::PortraitUpsideDown, -0.2, -0.1}, {O::Unknown, 0.1, 0.2},
    };
    Device::setAccelerometerEnabled(true);
    for (const Case& c : cases) {
        platform::setInterfaceOrientation(c.orientation);
        // Without this the size check below would also count readings from earlier orientations.
        readings.clear();
        inject(0.1, 0.2, 0.9, 12.5);
        ASSERT_EQ(readings.size(), 1u);
        EXPECT_DOUBLE_EQ(readings[0].x, c.x) << static_cast<int>(c.orientation);
        EXPECT_DOUBLE_EQ(readings[0].y, c.y) << static_cast<int>(c.orientation);
        EXPECT_DOUBLE_EQ(readings[0].z, 0.9);
        EXPECT_DOUBLE_EQ(readings[0].timestamp, 12.5);
    }
}

TEST_F(AccelerometerTest, NothingArrivesWhileDisabled) {
    // Relies on the accelerometer being off at the start, which is why TearDown() destroys the
    // dispatcher that another test may have enabled.
    inject(1, 0, 0);
    EXPECT_TRUE(readings.empty());
    Device::setAccelerometerEnabled(true);
    inject(1, 0, 0);
    Device::setAccelerometerEnabled(false);
    inject(1, 0, 0);
    EXPECT_EQ(readings.size(), 1u);
}

TEST_F(AccelerometerTest, IntervalIsStored) {
    Device::setAccelerometerInterval(0.05f);
    EXPECT_FLOAT_EQ(STAccelerometerDispatcher::sharedAccelerometerDispather()->accelerometerInterval(), 0.05f);
}

// The idiom and scale must be set before the first getDPI(), since that result sticks. There is no
// fixture here, so the test puts the idiom back itself.
TEST(DeviceTest, DpiFollowsIdiomAndScale) {
    // Computed once per process: this is the only call in this test program's process.
    platform::setDeviceIdiom(platform::DeviceIdiom::Pad);
    platform::setScreenScale(2);
    EXPECT_EQ(Device::getDPI(), 264);
    platform::setScreenScale(1);
    EXPECT_EQ(Device::getDPI(), 264);  // remembered
    platform::setDeviceIdiom(platform::DeviceIdiom::Unspecified);
}

}  // namespace
}  // namespace stage
