#pragma once
// Stand-in for the phone's capture devices, behind which the avatar camera works: the lenses
// (1 back, 2 front) with their flash, the input of a lens, the flash mode under a
// configuration lock, and still capture. Linux has no camera: the installed device is
// none() unless a test installs a FakeCamera.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace stage::account {

class Bitmap;

class CameraDevice {
public:
    using Delivery = std::function<void(std::shared_ptr<Bitmap>)>;
    virtual ~CameraDevice() = default;

    // The device the camera screen uses from now on; none() for a null.
    static void install(std::shared_ptr<CameraDevice> device);
    static std::shared_ptr<CameraDevice> current();
    // No lens at all: no input, a black preview, no still.
    static std::shared_ptr<CameraDevice> none();

    // The lens positions present, the default one first.
    virtual std::vector<int> lensPositions() const = 0;
    virtual bool hasFlash(int position) const = 0;
    // Makes an input for the lens; false with `error` when it cannot.
    virtual bool openInput(int position, std::string& error) = 0;
    // Whether the capture takes that lens's input.
    virtual bool canAddInput(int position) const = 0;
    virtual bool lockForConfiguration(int position) = 0;
    virtual void unlockForConfiguration(int position) = 0;
    // 0 off, 1 on, 2 auto.
    virtual int flashMode(int position) const = 0;
    virtual void setFlashMode(int position, int mode) = 0;
    virtual void startRunning() = 0;
    virtual void stopRunning() = 0;
    virtual bool isRunning() const = 0;
    // Takes one still through the lens and delivers it later on the main loop (none when
    // the capture gave no image); false when there is no connection to take it from.
    virtual bool captureStill(int position, Delivery done) = 0;
};

}  // namespace stage::account
