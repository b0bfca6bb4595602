#pragma once
// A camera device for tests: one or two lenses (back, then front), each with or without a
// flash, delivering a given photo on the main loop for each still. Switches make its input,
// capture or configuration lock fail.
#include "ComPlatfrom/view/CameraDevice.h"

#include <map>

namespace stage::account {

class FakeCamera : public CameraDevice {
public:
    static std::shared_ptr<FakeCamera> create(int lenses, bool backHasFlash, bool frontHasFlash,
                                              std::shared_ptr<Bitmap> photo);

    std::vector<int> lensPositions() const override;
    bool hasFlash(int position) const override;
    bool openInput(int position, std::string& error) override;
    bool canAddInput(int position) const override;
    bool lockForConfiguration(int position) override;
    void unlockForConfiguration(int position) override;
    int flashMode(int position) const override;
    void setFlashMode(int position, int mode) override;
    void startRunning() override { running_ = true; }
    void stopRunning() override { running_ = false; }
    bool isRunning() const override { return running_; }
    bool captureStill(int position, Delivery done) override;

    void setInputFails(bool fails) { inputFails_ = fails; }
    void setRefusesInput(bool refuses) { refusesInput_ = refuses; }
    void setLockRefused(bool refused) { lockRefused_ = refused; }
    int stillsTaken() const { return stills_; }
    bool isLocked() const { return locked_; }

private:
    FakeCamera() = default;
    int lenses_ = 0;
    bool backFlash_ = false;
    bool frontFlash_ = false;
    std::shared_ptr<Bitmap> photo_;
    std::map<int, int> flash_;
    bool running_ = false;
    bool inputFails_ = false;
    bool refusesInput_ = false;
    bool lockRefused_ = false;
    bool locked_ = false;
    int stills_ = 0;
};

}  // namespace stage::account
