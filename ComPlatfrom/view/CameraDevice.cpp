// Stand-in for the phone's capture devices: the default Linux device has no lens, so the
// camera screen opens with a black preview and its shutter finds nothing to take from.
#include "ComPlatfrom/view/CameraDevice.h"

namespace stage::account {

namespace {

class NoCamera : public CameraDevice {
public:
    std::vector<int> lensPositions() const override { return {}; }
    bool hasFlash(int) const override { return false; }
    bool openInput(int, std::string& error) override {
        error = "no camera";
        return false;
    }
    bool canAddInput(int) const override { return false; }
    bool lockForConfiguration(int) override { return false; }
    void unlockForConfiguration(int) override {}
    int flashMode(int) const override { return 0; }
    void setFlashMode(int, int) override {}
    void startRunning() override {}
    void stopRunning() override {}
    bool isRunning() const override { return false; }
    bool captureStill(int, Delivery) override { return false; }
};

std::shared_ptr<CameraDevice>& installedCamera() {
    static std::shared_ptr<CameraDevice> device;
    return device;
}

}  // namespace

std::shared_ptr<CameraDevice> CameraDevice::none() {
    static std::shared_ptr<CameraDevice> device = std::make_shared<NoCamera>();
    return device;
}

void CameraDevice::install(std::shared_ptr<CameraDevice> device) { installedCamera() = std::move(device); }

std::shared_ptr<CameraDevice> CameraDevice::current() {
    std::shared_ptr<CameraDevice> device = installedCamera();
    return device ? device : none();
}

}  // namespace stage::account
